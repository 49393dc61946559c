// The Open and Save As dialogs of "Load settings" and "Save settings". Saving asks its own
// "Overwrite this file?" once the name rule has added ".cfg", so Qt's question is off.
#pragma once

#include <QFileDialog>
#include <memory>

namespace kestal {

inline constexpr const char* SettingsFileFilter = "CFG files (*.cfg)";

// Opened in `folder` (the data folder), not in the process's working folder.
std::unique_ptr<QFileDialog> NewSettingsFileDialog(QWidget* parent, bool save, const QString& folder);

}  // namespace kestal
