#include "ui/CDlgName.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "settings/ModuleName.h"
#include "ui/MessageBoxes.h"

namespace kestal {

CDlgName::CDlgName(const NameForm& form, QWidget* parent) : QDialog(parent), edit_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Enter name"));
    edit_->setText(QString::fromStdString(form.name));
    // Every letter the slot can hold is one UTF-16 unit, so this is the slot's limit as typed.
    edit_->setMaxLength(ModuleNameMaxLetters);
    edit_->selectAll();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDlgName::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(300);
}

NameForm CDlgName::Form() const {
    return NameForm{edit_->text().toStdString()};
}

void CDlgName::OnOK() {
    if (const FormCheck check = ValidateNameForm(Form())) {
        RunMessageBox(this, check->message, {}, MessageButtons::Ok, MessageIcon::Exclamation);
        edit_->setFocus();
        return;
    }
    accept();
}

}  // namespace kestal

// Its meta-object lives beside it, so that a program linking one window takes no other.
#include "moc_CDlgName.cpp"
