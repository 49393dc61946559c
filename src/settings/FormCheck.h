// What a dialog's checks find: the framework-level error that keeps the dialog open with nothing
// stored, and the dialog-level messages of an OK that still applies the rest.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestal {

struct FieldError {
    int field = -1;       // the form's own field number, so the dialog can focus the control
    std::string message;  // shown in the framework's OK box
};

// Empty: the form may be applied.
using FormCheck = std::optional<FieldError>;

// What an apply reports: the dialog-level messages, in the order they are shown.
struct ApplyOutcome {
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

}  // namespace kestal
