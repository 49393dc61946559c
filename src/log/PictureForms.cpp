/*
 * Renders the picture kept with an event as HTML, as plain text and as JSON. The display field
 * picks between two kinds: a spectrum, drawn as an SVG plot or listed point by point, and the
 * meters, written as lines of level against reference. MeterLines feeds both the HTML table and
 * the text, so these agree in order and units. PictureJson starts from PictureSummaryJson and adds
 * the record's key and, for a spectrum, the curves.
 */
#include "log/PictureForms.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "log/LogReport.h"
#include "log/LogText.h"

namespace kestal {

namespace {

// The panel's plot, client pixels: what the SVG copies.
constexpr int PlotWidth = 566;
constexpr int PlotHeight = 300;
constexpr int Baseline = 277;
constexpr int TemplateTop = 16;
constexpr int AxisY = 279;
constexpr int LabelY = 296;

double QdbToDb(std::int32_t qdb) {
    return qdb * 0.25;
}
// Codes outside 0 to 190 are held at the ends: 95 gives 25 dB, -5 gives 0 and 250 gives 50.
double LevelCodeDb(std::int32_t code) {
    return std::clamp(code, 0, 190) * 50.0 / 190.0;
}

// Four pixels for three level units, cut to whole pixels: level 100 is 133 high, so its top lies
// at y 144, as y grows downwards. Tall bars stop at the plot's upper edge.
int BarTop(const SpectrumPicture& s, int x) {
    return std::max(0, Baseline - s.levels[x] * 8 / 6);
}
// Templates are kept without the gain, so it is multiplied in here before they are drawn against
// the bars: 30 at gain 4 is 160 high, y 117. The limit of 16 keeps the line below the headline,
// whose baseline is at 12.
int TemplateY(const SpectrumPicture& s, const std::uint8_t* t, int x) {
    return std::max(TemplateTop, Baseline - t[x] * s.gain * 8 / 6);
}

// A template's step line as a path: across each point at its height, up or down where it
// changes.
std::string TemplatePath(const SpectrumPicture& s, const std::uint8_t* t, const char* colour) {
    const int first = s.leftMargin + 1;
    std::string d = Format("M%d %d", first, TemplateY(s, t, first));
    int y = TemplateY(s, t, first);
    for (int x = first + 1; x < PicturePoints; ++x) {
        const int next = TemplateY(s, t, x);
        // Points of equal height add nothing, which keeps the path short. From x 10, heights 200,
        // 200, 180 give M10 200H12V180.
        if (next == y) continue;
        d += Format("H%dV%d", x, next);
        y = next;
    }
    d += Format("H%d", PicturePoints);
    return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\"/>";
}

// The bars as one filled outline: from the baseline up to each bar's top and along it.
std::string BarsPath(const SpectrumPicture& s) {
    const int first = s.leftMargin + 1;
    std::string d = Format("M%d %d", first, Baseline);
    int y = Baseline;
    for (int x = first; x < PicturePoints; ++x) {
        const int top = BarTop(s, x);
        if (top == y) continue;
        d += Format("H%dV%d", x, top);
        y = top;
    }
    // The drop to Baseline before Z closes the outline along the bottom; without it the fill would
    // be cut off by a slanting line.
    d += Format("H%dV%dZ", PicturePoints, Baseline);
    return "<path d=\"" + d + "\" fill=\"#000000\"/>";
}

// The text is joined outside Format, so the limit of 255 characters applies just to the tag.
std::string Text(int x, int y, const std::string& text, const char* colour = "#000000") {
    // The texts are numbers and fixed words; escaped all the same, as every text of the report.
    return Format("<text x=\"%d\" y=\"%d\" fill=\"%s\">", x, y, colour) + EscapeHtml(text) + "</text>";
}

std::string SpectrumSvg(const EventPicture& p) {
    const SpectrumPicture& s = p.spectrum;
    const int peak = PicturePeak(s);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    out += Format(" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\"", PlotWidth, PlotHeight, PlotWidth,
                  PlotHeight);
    out += " font-family=\"sans-serif\" font-size=\"12\" shape-rendering=\"crispEdges\">";
    out += Format("<rect width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>", PlotWidth, PlotHeight);
    // SVG paints in order of writing: the bars come after the templates and cover them where they
    // overlap, and main lies over dynamic.
    if (s.dynamicShown) out += TemplatePath(s, s.dynamicTemplate, "#008000");
    if (s.mainShown) out += TemplatePath(s, s.mainTemplate, "#ff0000");
    out += BarsPath(s);
    out += Format("<path d=\"M%d %dH%d\" stroke=\"#000000\"/>", s.leftMargin, AxisY, PlotWidth - 4);
    out +=
        Text(0, 12,
             Format("Peak level=%.1fdB at %.1fMHz   pixel=%.2fMHz", PictureDb(s, s.levels[peak]),
                    PictureMHz(s, peak), (PictureMHz(s, PicturePoints) - PictureMHz(s, 0)) / PicturePoints));
    out += Text(0, LabelY, Format("%.1fMHz", PictureMHz(s, 0)));
    out += Text(226, LabelY, Format("%.1fMHz", PictureMHz(s, PicturePoints / 2)));
    out += Text(422, LabelY, Format("%.1fMHz", PictureMHz(s, PicturePoints)));
    int noteY = 28;
    // The expression gives the current line and moves noteY on, so notes that are absent leave no
    // gap: a first note is at y 28, a second at 42.
    if (s.gain != 1) out += Text(0, (noteY += 14) - 14, "gain x4");
    if (s.subtracted) out += Text(0, (noteY += 14) - 14, "relative to the background");
    if (p.lost) out += Text(0, (noteY += 14) - 14, "the module had stopped answering", "#ff0000");
    out += "</svg>";
    return out;
}

// One meter ready for display: both levels are already in dB, and cells counts from 0, so 4 on a
// scale of 9 prints as "meter 5 of 10".
struct MeterLine {
    const char* label;
    double levelDb;
    const char* referenceLabel;
    double referenceDb;
    int cells;
};

std::vector<MeterLine> MeterLines(const MeterPicture& m) {
    return {{"DC level", QdbToDb(m.levelDc), "threshold", QdbToDb(m.thresholdDc), m.dcCells},
            {"AC level", QdbToDb(m.levelAc), "threshold", QdbToDb(m.thresholdAc), m.acCells},
            {"Scanning receiver", LevelCodeDb(m.levelScanner), "zero level", LevelCodeDb(m.levelZero),
             m.scannerCells}};
}

std::string MetersTable(const EventPicture& p) {
    const MeterPicture& m = p.meters;
    std::string out = "<TABLE border=1>";
    for (const MeterLine& line : MeterLines(m))
        out += Format("<TR><TD>%s</TD><TD>%.2f dB</TD><TD>%s %.2f dB</TD><TD>meter %d of %d</TD></TR>",
                      line.label, line.levelDb, line.referenceLabel, line.referenceDb, line.cells + 1,
                      m.scale + 1);
    if (p.lost) out += "<TR><TD colspan=\"4\" class=\"tm\">the module had stopped answering</TD></TR>";
    out += "</TABLE>";
    return out;
}

// Goes to the nearest multiple of step: 12.3456 with 0.01 becomes 1235 steps, about 12.35.
Json Rounded(double value, double step) {
    return Json(std::round(value / step) * step);
}

}  // namespace

std::string PictureHtml(const EventPicture& picture) {
    return picture.display == PictureDisplay::Spectrum ? SpectrumSvg(picture) : MetersTable(picture);
}

std::string PictureText(const EventPicture& p) {
    std::string out;
    if (p.lost) out += "the module had stopped answering: what it showed last\n";
    if (p.display == PictureDisplay::Meters) {
        for (const MeterLine& line : MeterLines(p.meters))
            out += Format("%-18s %6.2f dB  %s %.2f dB  meter %d of %d\n", line.label, line.levelDb,
                          line.referenceLabel, line.referenceDb, line.cells + 1, p.meters.scale + 1);
        return out;
    }
    const SpectrumPicture& s = p.spectrum;
    const int peak = PicturePeak(s);
    out += Format("spectrum %.1f-%.1f MHz, %.2f MHz per point, gain x%d%s\n", PictureMHz(s, 0),
                  PictureMHz(s, PicturePoints),
                  (PictureMHz(s, PicturePoints) - PictureMHz(s, 0)) / PicturePoints, s.gain,
                  s.subtracted ? ", relative to the background" : "");
    out += Format("peak %.1f dB at %.1f MHz\n", PictureDb(s, s.levels[peak]), PictureMHz(s, peak));
    out += "MHz        level(dB)";
    if (s.mainShown) out += "  main(dB)";
    if (s.dynamicShown) out += "  dynamic(dB)";
    out += "\n";
    // The first point is the one right of the margin, where the plot's curves begin too; points at
    // or left of the margin are not listed.
    for (int x = s.leftMargin + 1; x < PicturePoints; ++x) {
        out += Format("%-10.3f %9.2f", PictureMHz(s, x), PictureDb(s, s.levels[x]));
        if (s.mainShown) out += Format("  %8.2f", PictureDb(s, s.mainTemplate[x] * s.gain));
        if (s.dynamicShown) out += Format("  %11.2f", PictureDb(s, s.dynamicTemplate[x] * s.gain));
        out += "\n";
    }
    return out;
}

Json PictureSummaryJson(const EventPicture& p) {
    Json o;
    o["display"] = p.display == PictureDisplay::Spectrum ? "spectrum" : "meters";
    o["lost"] = p.lost;
    if (p.display == PictureDisplay::Meters) {
        const MeterPicture& m = p.meters;
        o["levelDc"] = QdbToDb(m.levelDc);
        o["thresholdDc"] = QdbToDb(m.thresholdDc);
        o["levelAc"] = QdbToDb(m.levelAc);
        o["thresholdAc"] = QdbToDb(m.thresholdAc);
        // Quarter-dB values are exact as doubles and go in as they are; the 50/190 scale yields
        // endless fractions, so these two are rounded.
        o["levelScanner"] = Rounded(LevelCodeDb(m.levelScanner), 0.01);
        o["levelZero"] = Rounded(LevelCodeDb(m.levelZero), 0.01);
        return o;
    }
    const SpectrumPicture& s = p.spectrum;
    const int peak = PicturePeak(s);
    o["fromMHz"] = Rounded(PictureMHz(s, 0), 0.001);
    o["toMHz"] = Rounded(PictureMHz(s, PicturePoints), 0.001);
    o["gain"] = s.gain;
    o["subtracted"] = s.subtracted;
    o["peakMHz"] = Rounded(PictureMHz(s, peak), 0.001);
    o["peakDb"] = Rounded(PictureDb(s, s.levels[peak]), 0.01);
    return o;
}

Json PictureJson(const EventPicture& p) {
    Json o;
    o["record"] = p.key.record;
    o["module"] = p.key.module + 1;
    o["startTime"] = p.key.startTime;
    const Json summary = PictureSummaryJson(p);
    // summary has to be a named object: items() refers to it while the loop runs.
    for (const auto& [key, value] : summary.items()) o[key] = value;
    if (p.display != PictureDisplay::Spectrum) return o;
    const SpectrumPicture& s = p.spectrum;
    Json mhz = Json::array(), level = Json::array(), main = Json::array(), dynamic = Json::array();
    // The arrays grow together, so one index means the same point in each that is filled.
    for (int x = s.leftMargin + 1; x < PicturePoints; ++x) {
        mhz.push_back(Rounded(PictureMHz(s, x), 0.001));
        level.push_back(Rounded(PictureDb(s, s.levels[x]), 0.01));
        if (s.mainShown) main.push_back(Rounded(PictureDb(s, s.mainTemplate[x] * s.gain), 0.01));
        if (s.dynamicShown) dynamic.push_back(Rounded(PictureDb(s, s.dynamicTemplate[x] * s.gain), 0.01));
    }
    o["frequencyMHz"] = std::move(mhz);
    o["levelDb"] = std::move(level);
    // A template that was not shown is written as null, so it can be told from an empty curve.
    o["mainTemplateDb"] = s.mainShown ? std::move(main) : Json(nullptr);
    o["dynamicTemplateDb"] = s.dynamicShown ? std::move(dynamic) : Json(nullptr);
    return o;
}

}  // namespace kestal
