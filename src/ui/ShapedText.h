// Texts laid out once for their font: the panels write the same few dozen texts on every pass,
// and the few that change (a readout's figures) are compared glyph by glyph with the last ones.
// Where a panel's store is written straight, a text whose glyphs keep to its cell is written as
// the pixels QPainter gives each glyph (or each group of glyphs whose pixels meet), copied:
// blending a glyph costs ten times more.
// Window thread only.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRgb>
#include <cstddef>
#include <string_view>
#include <vector>

#include "monitor/Canvas.h"
#include "monitor/ChangedArea.h"
#include "ui/FillBatch.h"

namespace kestal {

struct ShapedText {
    struct Glyph {
        quint32 index;
        QPointF position;
        int run;
        int inkLeft, inkRight;  // the columns its pixels lie in, from the text's left edge
    };
    QList<QGlyphRun> runs;
    std::vector<int> faceNumbers;  // each run's font, by its number among the texts' fonts
    std::vector<Glyph> glyphs;     // in the runs' order
    int advance = 0;
    int height = 0;
    // Whether the glyphs' pixels keep to the text's cell, and the groups of glyphs next to one
    // another that paint pixels of each other's (a pair whose edges touch): found out where the
    // text is first written straight.
    enum class Apart { Unknown, Yes, No };
    struct Group {
        std::size_t first, end;  // of glyphs
        ChangedArea::Box ink;    // where they paint, from the cell's top left
    };
    mutable Apart apart = Apart::Unknown;
    mutable std::vector<Group> groups;
};

// Room for this many texts more: the cache is emptied only here, so that the references Shaped
// returns after it hold until the next call. Changing numbers would otherwise pile up.
void MakeRoomForTexts(std::size_t texts);
// The text in font, laid out; qfont stands for font, and without it is made only if the text is
// not yet known.
const ShapedText& Shaped(const Font& font, const QFont* qfont, std::string_view utf8);

// Glyphs may reach out of their cell by a bearing or an accent: a margin of the cell's height
// to the sides, and of half of it above and below, holds them.
ChangedArea::Box CellWithGlyphs(int x, int y, const ShapedText& text);
// The rows a text's glyphs may reach, around a glyph's columns.
ChangedArea::Box GlyphBox(int x, int y, const ShapedText& text, const ShapedText::Glyph& glyph);

// Writes the glyphs of text, whose cell at (x, y) is white already, in colour straight into
// pixels, within clip where there is one: each group's pixels as QPainter paints them, copied.
// False, with nothing written, when a glyph reaches out of the cell, or a pair whose pixels meet
// lies apart in the text: their pixels depend on what lies under them, and QPainter must blend them.
bool WriteGlyphs(const PainterPixels& pixels, const ChangedArea* clip, int x, int y, const ShapedText& text,
                 QRgb colour);

}  // namespace kestal
