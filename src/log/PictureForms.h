// An event's picture as the report, kestal-log's listing and its JSON show it: the spectrum as
// an inline SVG drawn like the panel's plot (bars, templates, axis, labels), the meters as a
// small table; as text, one line per point; as JSON, a summary for the event's line or every
// point.
#pragma once

#include <string>

#include "log/EventJson.h"
#include "log/EventPicture.h"

namespace kestal {

// The picture for the report: an <svg> element for a spectrum, a <TABLE> for the meters.
std::string PictureHtml(const EventPicture& picture);

// The picture as text for a terminal: its window and peak or its meter values, then for a
// spectrum one line per point drawn (MHz, level, the templates shown, in dB).
std::string PictureText(const EventPicture& picture);

// What an event's JSON line carries of its picture: the display, and the window and peak or the
// meter levels.
Json PictureSummaryJson(const EventPicture& picture);
// The whole picture: the summary and, for a spectrum, the points drawn with their levels.
Json PictureJson(const EventPicture& picture);

}  // namespace kestal
