// Checks a JSON object against the documented schemas (docs/*.schema.json), for the subset
// they use: required, properties with type and enum, nested objects, additionalProperties
// false, and the if/then of the health. Returns the first difference, empty when it conforms.
#pragma once

#include <fstream>
#include <string>

#include "log/EventJson.h"

namespace kestal::testing {

// Parsing runs with exceptions off, so a file that is missing or malformed gives a discarded value
// instead of a throw.
inline Json ReadSchema(const std::string& name) {
    std::ifstream in(std::string(KESTAL_DOCS_DIR) + "/" + name);
    return Json::parse(in, nullptr, false);
}

// The names overlap: 5 is both "integer" and "number", while 5.0 is parsed as floating point and
// is only "number". A name not listed here matches nothing, so it shows up as a difference.
inline bool HasType(const Json& value, const std::string& type) {
    if (type == "null") return value.is_null();
    if (type == "string") return value.is_string();
    if (type == "integer") return value.is_number_integer();
    if (type == "number") return value.is_number();
    if (type == "boolean") return value.is_boolean();
    if (type == "array") return value.is_array();
    if (type == "object") return value.is_object();
    return false;
}

// The recursion builds the path in where, so a bad record in a list reads ".events[].record: ...";
// the index of the item is not given.
inline std::string SchemaDifference(const Json& value, const Json& schema, const std::string& where = "") {
    if (schema.contains("type")) {
        const Json& type = schema["type"];
        bool any = false;
        // A single type name is wrapped in an array, so "string" and ["string", "null"] go through
        // the same loop.
        for (const Json& t : type.is_array() ? type : Json::array({type})) any = any || HasType(value, t);
        if (!any) return where + ": " + value.dump() + " is not " + type.dump();
    }
    if (schema.contains("enum")) {
        bool listed = false;
        for (const Json& e : schema["enum"]) listed = listed || e == value;
        if (!listed) return where + ": " + value.dump() + " is not one of " + schema["enum"].dump();
    }
    if (schema.contains("const") && schema["const"] != value)
        return where + ": not " + schema["const"].dump();
    if (value.is_array() && schema.contains("items"))
        for (const Json& item : value)
            if (auto d = SchemaDifference(item, schema["items"], where + "[]"); !d.empty()) return d;
    // The rules below concern members, so a value that is not an object is finished here.
    if (!value.is_object()) return {};
    for (const Json& key : schema.value("required", Json::array()))
        if (!value.contains(key.get<std::string>()))
            return where + ": " + key.get<std::string>() + " is missing";
    const Json properties = schema.value("properties", Json::object());
    for (const auto& [key, item] : value.items()) {
        if (!properties.contains(key)) {
            if (schema.value("additionalProperties", true) == false)
                return where + ": " + key + " is not in the schema";
            continue;
        }
        if (auto d = SchemaDifference(item, properties[key], where + "." + key); !d.empty()) return d;
    }
    // An empty result for the "if" part means its condition holds, and only then must the same
    // value also meet "then".
    if (schema.contains("if") && SchemaDifference(value, schema["if"], where).empty() &&
        schema.contains("then"))
        return SchemaDifference(value, schema["then"], where);
    return {};
}

}  // namespace kestal::testing
