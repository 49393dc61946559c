/*
 * Builds a file dialog for the caller to run, with one flag choosing between opening and saving.
 */
#include "ui/SettingsFileDialog.h"

namespace kestal {

std::unique_ptr<QFileDialog> NewSettingsFileDialog(QWidget* parent, bool save, const QString& folder) {
    auto dialog =
        std::make_unique<QFileDialog>(parent, QString(), folder, QString::fromLatin1(SettingsFileFilter));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user name a file that does not exist yet.
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    return dialog;
}

}  // namespace kestal
