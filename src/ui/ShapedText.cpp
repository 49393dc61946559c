#include "ui/ShapedText.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "ui/QtCanvas.h"

namespace kestal {

namespace {

int FaceNumber(const QRawFont& face);

ShapedText Shape(const QFont& font, const QString& text) {
    ShapedText shaped;
    QTextLayout layout(text, font);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // The same advance as QFontMetrics::horizontalAdvance, without shaping the text again.
    shaped.advance = line.isValid() ? qRound(line.horizontalAdvance()) : 0;
    shaped.height = QFontMetrics(font).height();
    shaped.runs = layout.glyphRuns();
    for (int r = 0; r < shaped.runs.size(); ++r) {
        const QGlyphRun& run = shaped.runs[r];
        const QRawFont face = run.rawFont();
        shaped.faceNumbers.push_back(FaceNumber(face));
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            // The outline's box, rounded out, holds every pixel the glyph is drawn with.
            const QRectF ink = face.boundingRect(indexes[i]);
            shaped.glyphs.push_back({indexes[i], positions[i], r,
                                     static_cast<int>(std::floor(positions[i].x() + ink.left())),
                                     static_cast<int>(std::ceil(positions[i].x() + ink.right()))});
        }
    }
    return shaped;
}

// A text in its font, as the texts' cache looks it up without making a key.
struct TextInFont {
    std::string_view face;
    int height, width;
    bool bold;
    std::string_view utf8;
    bool operator==(const TextInFont&) const = default;
};

struct TextKey {
    std::string face;
    int height, width;
    bool bold;
    std::string utf8;
    operator TextInFont() const { return {face, height, width, bold, utf8}; }
};

struct TextKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TextInFont& t) const {
        const std::hash<std::string_view> hash;
        return hash(t.utf8) ^
               (hash(t.face) * 31 + static_cast<std::size_t>(t.height * 1009 + t.width * 7 + t.bold));
    }
};

struct TextKeyEqual {
    using is_transparent = void;
    bool operator()(const TextInFont& a, const TextInFont& b) const { return a == b; }
};

// A cache of the window thread that goes with the application, whose fonts its entries hold.
template <typename Map>
Map& EmptiedWithTheApplication() {
    static Map cache;
    static const bool emptied = [] {
        qAddPostRoutine([] { cache.clear(); });
        return true;
    }();
    (void)emptied;
    return cache;
}

auto& ShapedTexts() {
    return EmptiedWithTheApplication<std::unordered_map<TextKey, ShapedText, TextKeyHash, TextKeyEqual>>();
}

// A face the texts' runs are of, by a number: found in a key without asking Qt.
int FaceNumber(const QRawFont& face) {
    auto& faces = EmptiedWithTheApplication<std::vector<QRawFont>>();
    const auto it = std::find(faces.begin(), faces.end(), face);
    if (it != faces.end()) return static_cast<int>(it - faces.begin());
    faces.push_back(face);
    return static_cast<int>(faces.size()) - 1;
}

// Glyphs of one face as QPainter places them, from the column the first lies in and the cell's
// top: moved by whole pixels, they keep their pixels.
struct GlyphGroup {
    struct Placed {
        quint32 index;
        qreal x, y;
        bool operator==(const Placed&) const = default;
    };
    int face;
    int height;  // of the cell
    std::vector<Placed> glyphs;
    bool operator==(const GlyphGroup&) const = default;
};

std::size_t Mix(std::size_t hash, std::size_t more) {
    return hash ^ (more + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2));
}

std::size_t HashOf(const GlyphGroup::Placed& p) {
    return Mix(Mix(p.index, std::hash<qreal>{}(p.x)), std::hash<qreal>{}(p.y));
}

struct GlyphGroupHash {
    std::size_t operator()(const GlyphGroup& g) const {
        std::size_t hash = Mix(static_cast<std::size_t>(g.face), static_cast<std::size_t>(g.height));
        for (const GlyphGroup::Placed& p : g.glyphs) hash = Mix(hash, HashOf(p));
        return hash;
    }
};

// One glyph so placed, as a number (positions fall on 64ths of a pixel): found without making a
// group. None for a glyph placed otherwise.
std::optional<std::uint64_t> PlaceNumber(int face, int height, const GlyphGroup::Placed& p) {
    const qreal x = p.x * 64, y = p.y * 64;
    if (face < 0 || face >= 256 || height < 0 || height >= 256 || p.index >= (1u << 24) ||
        x != std::floor(x) || x < 0 || x >= 64 || y != std::floor(y) || y < 0 || y >= 4096)
        return std::nullopt;
    return std::uint64_t(face) | std::uint64_t(height) << 8 | std::uint64_t(p.index) << 16 |
           std::uint64_t(x) << 40 | std::uint64_t(y) << 46;
}

// The pixels QPainter paints glyphs with, column by column from the first one's column: each a
// bit a row of the cell. None for glyphs of none (a space).
struct Ink {
    using Rows = std::uint64_t;
    static constexpr int MostRows = 64;
    int left = 0, right = 0;  // columns
    int top = 0, bottom = 0;  // rows, of the cell
    bool inCell = true;       // false: some reach out of the cell's rows, or out of the image measured in
    std::vector<Rows> columns;
    bool Empty() const { return right <= left; }
    Rows RowsOf(int column) const {
        return column >= left && column < right ? columns[static_cast<std::size_t>(column - left)] : 0;
    }
};

// Glyphs in a colour, on white, into an image of a format: their ink and its pixels.
struct ColouredGroup {
    GlyphGroup group;
    QRgb colour;
    QImage::Format format;
    bool operator==(const ColouredGroup&) const = default;
};

struct ColouredGroupHash {
    std::size_t operator()(const ColouredGroup& g) const {
        return Mix(Mix(GlyphGroupHash{}(g.group), g.colour), static_cast<std::size_t>(g.format));
    }
};

struct GroupPixels {
    Ink ink;
    std::vector<QRgb> pixels;  // over the ink's columns and rows [top, bottom), row by row
};

auto& Inks() {
    return EmptiedWithTheApplication<std::unordered_map<std::uint64_t, Ink>>();
}

auto& ColouredGroups() {
    return EmptiedWithTheApplication<std::unordered_map<ColouredGroup, GroupPixels, ColouredGroupHash>>();
}

// Room for this many groups more, in many places (a readout's figures fall on any fraction of a
// column) and colours: emptied only here, so that references into the caches hold until the next
// call.
void MakeRoomForGlyphs(std::size_t groups) {
    constexpr std::size_t MostGroups = 4096;
    if (Inks().size() + groups > MostGroups) Inks().clear();
    if (ColouredGroups().size() + groups > MostGroups) ColouredGroups().clear();
}

// The group in pen on background, with its first glyph's column and the cell's top at (left, top)
// of image. run: the text's run the glyphs are of.
void DrawGroup(QImage& image, const QGlyphRun& run, const GlyphGroup& group, int left, int top,
               const QColor& background, const QColor& pen) {
    QGlyphRun glyphs = run;
    QList<quint32> indexes;
    QList<QPointF> positions;
    for (const GlyphGroup::Placed& p : group.glyphs) {
        indexes.append(p.index);
        positions.append(QPointF(p.x, p.y));
    }
    glyphs.setGlyphIndexes(indexes);
    glyphs.setPositions(positions);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.drawGlyphRun(QPointF(left, top), glyphs);
}

// Where QPainter paints the group: what it changes drawn in black on white or in white on black
// (a faint edge may round to white on white, never on black), with room around the cell.
Ink MeasureInk(const QGlyphRun& run, const GlyphGroup& group) {
    const int margin = 2 * group.height;
    qreal right = 0;
    for (const GlyphGroup::Placed& p : group.glyphs) right = std::max(right, p.x);
    QImage dark(static_cast<int>(right) + 2 * margin, group.height + 2 * margin, QImage::Format_RGB32);
    QImage light(dark.size(), QImage::Format_RGB32);
    DrawGroup(dark, run, group, margin, margin, Qt::white, Qt::black);
    DrawGroup(light, run, group, margin, margin, Qt::black, Qt::white);
    const auto paints = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(dark.constScanLine(y))[x] != 0xffffffff ||
               reinterpret_cast<const QRgb*>(light.constScanLine(y))[x] != 0xff000000;
    };
    Ink ink{INT_MAX, INT_MIN, INT_MAX, INT_MIN, group.height <= Ink::MostRows, {}};
    std::vector<Ink::Rows> columns(static_cast<std::size_t>(dark.width()), 0);
    for (int y = 0; y < dark.height(); ++y) {
        for (int x = 0; x < dark.width(); ++x) {
            if (!paints(x, y)) continue;
            const int row = y - margin;
            if (x == 0 || x == dark.width() - 1 || row < 0 || row >= std::min(group.height, Ink::MostRows)) {
                ink.inCell = false;
                continue;
            }
            columns[static_cast<std::size_t>(x)] |= Ink::Rows{1} << row;
            ink = {std::min(ink.left, x - margin),
                   std::max(ink.right, x - margin + 1),
                   std::min(ink.top, row),
                   std::max(ink.bottom, row + 1),
                   ink.inCell,
                   {}};
        }
    }
    if (ink.right <= ink.left) return {0, 0, 0, 0, ink.inCell, {}};
    ink.columns.assign(columns.begin() + ink.left + margin, columns.begin() + ink.right + margin);
    return ink;
}

// The ink of the text's glyph; none for a glyph placed otherwise than on 64ths of a pixel.
const Ink* InkOf(const ShapedText& text, std::size_t glyph) {
    const ShapedText::Glyph& g = text.glyphs[glyph];
    const int face = text.faceNumbers[static_cast<std::size_t>(g.run)];
    const GlyphGroup::Placed placed{g.index, g.position.x() - std::floor(g.position.x()), g.position.y()};
    const std::optional<std::uint64_t> place = PlaceNumber(face, text.height, placed);
    if (!place) return nullptr;
    auto& known = Inks();
    if (const auto it = known.find(*place); it != known.end()) return &it->second;
    return &known.emplace(*place, MeasureInk(text.runs[g.run], {face, text.height, {placed}})).first->second;
}

int ColumnOf(const ShapedText::Glyph& glyph) {
    return static_cast<int>(std::floor(glyph.position.x()));
}

// Glyphs [first, end) of the text, as a group from the first's column.
GlyphGroup GroupOf(const ShapedText& text, std::size_t first, std::size_t end) {
    const ShapedText::Glyph& lead = text.glyphs[first];
    GlyphGroup group{text.faceNumbers[static_cast<std::size_t>(lead.run)], text.height, {}};
    for (std::size_t i = first; i < end; ++i) {
        const ShapedText::Glyph& g = text.glyphs[i];
        group.glyphs.push_back({g.index, g.position.x() - ColumnOf(lead), g.position.y()});
    }
    return group;
}

// The group's pixels in a colour, in an image of a format: where it paints is where its glyphs do.
const GroupPixels& PixelsOfGroup(const ShapedText& text, const ShapedText::Group& g, QRgb colour,
                                 QImage::Format format) {
    ColouredGroup key{GroupOf(text, g.first, g.end), colour, format};
    auto& known = ColouredGroups();
    if (const auto it = known.find(key); it != known.end()) return it->second;
    const int column = ColumnOf(text.glyphs[g.first]);
    GroupPixels drawn{{g.ink.left - column, g.ink.right - column, g.ink.top, g.ink.bottom, true, {}}, {}};
    Ink& ink = drawn.ink;
    ink.columns.assign(static_cast<std::size_t>(ink.right - ink.left), 0);
    for (std::size_t i = g.first; i < g.end; ++i) {
        const Ink& glyph = *InkOf(text, i);
        const int shift = ColumnOf(text.glyphs[i]) - column;
        for (int x = glyph.left; x < glyph.right; ++x)
            ink.columns[static_cast<std::size_t>(x + shift - ink.left)] |= glyph.RowsOf(x);
    }
    QImage image(ink.right - ink.left, ink.bottom - ink.top, format);
    DrawGroup(image, text.runs[text.glyphs[g.first].run], key.group, -ink.left, -ink.top, Qt::white,
              QColor(colour));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        drawn.pixels.insert(drawn.pixels.end(), row, row + image.width());
    }
    return known.emplace(std::move(key), std::move(drawn)).first->second;
}

// The groups of the text's glyphs that paint pixels of each other's, each group glyphs next to
// one another in one run: written together, each group's pixels are its own whatever the others
// are. None when a glyph paints outside the cell.
std::optional<std::vector<ShapedText::Group>> GroupsOf(const ShapedText& text) {
    for (const QGlyphRun& run : text.runs)
        if (run.overline() || run.underline() || run.strikeOut()) return std::nullopt;
    struct Placed {
        int left, right;  // in the text's columns
        const Ink* ink;
        std::size_t glyph;
    };
    std::vector<const Ink*> inks(text.glyphs.size());
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < text.glyphs.size(); ++i) {
        inks[i] = InkOf(text, i);
        if (!inks[i] || !inks[i]->inCell) return std::nullopt;
        const Ink& ink = *inks[i];
        if (ink.Empty()) continue;
        const int column = ColumnOf(text.glyphs[i]);
        if (column + ink.left < 0 || column + ink.right > text.advance) return std::nullopt;
        placed.push_back({column + ink.left, column + ink.right, &ink, i});
    }
    // Each glyph's group is that of the glyph before it in the text that it meets, by a pixel
    // both paint.
    std::vector<std::size_t> joins(text.glyphs.size());
    for (std::size_t i = 0; i < joins.size(); ++i) joins[i] = i;
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.left < b.left; });
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& a = placed[i];
        for (std::size_t j = i + 1; j < placed.size() && placed[j].left < a.right; ++j) {
            const Placed& b = placed[j];
            bool meet = false;
            for (int x = b.left; x < std::min(a.right, b.right) && !meet; ++x)
                meet =
                    (a.ink->RowsOf(x - a.left + a.ink->left) & b.ink->RowsOf(x - b.left + b.ink->left)) != 0;
            if (!meet) continue;
            const auto [early, late] = std::minmax(a.glyph, b.glyph);
            // Only glyphs next to one another in one run are drawn together.
            for (std::size_t k = early + 1; k <= late; ++k)
                if (text.glyphs[k].run != text.glyphs[early].run) return std::nullopt;
            for (std::size_t k = early + 1; k <= late; ++k) joins[k] = std::min(joins[k], early);
        }
    }
    std::vector<ShapedText::Group> groups;
    for (std::size_t i = 0; i < joins.size(); ++i) {
        const Ink& ink = *inks[i];
        if (groups.empty() || joins[i] >= groups.back().end) {
            if (ink.Empty()) continue;
            groups.push_back({i, i, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}});
        }
        ShapedText::Group& group = groups.back();
        group.end = i + 1;
        if (ink.Empty()) continue;
        const int column = ColumnOf(text.glyphs[i]);
        group.ink = {std::min(group.ink.left, column + ink.left), std::min(group.ink.top, ink.top),
                     std::max(group.ink.right, column + ink.right), std::max(group.ink.bottom, ink.bottom)};
    }
    return groups;
}

}  // namespace

void MakeRoomForTexts(std::size_t texts) {
    constexpr std::size_t MostTexts = 1024;
    if (ShapedTexts().size() + texts > MostTexts) ShapedTexts().clear();
}

const ShapedText& Shaped(const Font& font, const QFont* qfont, std::string_view utf8) {
    auto& cache = ShapedTexts();
    const TextInFont text{font.face, font.height, font.width, font.bold, utf8};
    if (const auto found = cache.find(text); found != cache.end()) return found->second;
    ShapedText shaped = Shape(qfont ? *qfont : QtFontFor(font),
                              QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return cache
        .emplace(TextKey{std::string(font.face), font.height, font.width, font.bold, std::string(utf8)},
                 std::move(shaped))
        .first->second;
}

ChangedArea::Box CellWithGlyphs(int x, int y, const ShapedText& text) {
    const int side = text.height, edge = text.height / 2;
    return {x - side, y - edge, x + text.advance + side, y + text.height + edge};
}

ChangedArea::Box GlyphBox(int x, int y, const ShapedText& text, const ShapedText::Glyph& glyph) {
    const int edge = text.height / 2;
    return {x + glyph.inkLeft, y - edge, x + glyph.inkRight, y + text.height + edge};
}

bool WriteGlyphs(const PainterPixels& pixels, const ChangedArea* clip, int x, int y, const ShapedText& text,
                 QRgb colour) {
    MakeRoomForGlyphs(2 * text.glyphs.size());
    if (text.apart == ShapedText::Apart::Unknown) {
        std::optional<std::vector<ShapedText::Group>> groups = GroupsOf(text);
        text.apart = groups ? ShapedText::Apart::Yes : ShapedText::Apart::No;
        if (groups) text.groups = std::move(*groups);
    }
    if (text.apart == ShapedText::Apart::No) return false;
    for (const ShapedText::Group& g : text.groups) {
        const int from = std::max(x + g.ink.left, pixels.left), to = std::min(x + g.ink.right, pixels.right);
        const int rowsFrom = std::max(y + g.ink.top, pixels.top),
                  rowsTo = std::min(y + g.ink.bottom, pixels.bottom);
        if (from >= to || rowsFrom >= rowsTo) continue;
        const auto inClip = [&] {
            for (int band = clip->BandOf(rowsFrom), last = clip->BandOf(rowsTo - 1); band <= last; ++band)
                if (clip->AnyIn(band, from, to)) return true;
            return false;
        };
        if (clip && !inClip()) continue;
        const GroupPixels& drawn = PixelsOfGroup(text, g, colour, pixels.format);
        const Ink& ink = drawn.ink;
        const int left = x + ColumnOf(text.glyphs[g.first]) + ink.left, top = y + ink.top;
        const int width = ink.right - ink.left;
        for (int column = std::max(from, left); column < std::min(to, left + width); ++column) {
            const Ink::Rows painted = ink.columns[static_cast<std::size_t>(column - left)];
            const auto copy = [&](int t, int b) {
                auto at = static_cast<std::size_t>((t - top) * width + (column - left));
                QRgb* p = pixels.At(column, t);
                for (int row = t; row < b; ++row, p += pixels.stride, at += static_cast<std::size_t>(width))
                    if ((painted >> (row - y)) & 1) *p = drawn.pixels[at];
            };
            const int t = std::max(rowsFrom, top), b = std::min(rowsTo, y + ink.bottom);
            if (clip)
                clip->ForEachRunDown(column, t, b, copy);
            else
                copy(t, b);
        }
    }
    return true;
}

}  // namespace kestal
