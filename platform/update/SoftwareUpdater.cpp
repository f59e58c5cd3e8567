#include "platform/update/SoftwareUpdater.h"

#include "tracking/configuration/Configuration.h"

#include <QMessageBox>

namespace tarnwell {

SoftwareUpdater::SoftwareUpdater(const Configuration& configuration, QObject* parent)
    : QObject(parent), configuration_(configuration) {}

SoftwareUpdater::~SoftwareUpdater() {
    // Closing the dialog while we go away must not reach back into us.
    if (dialog_)
        dialog_->disconnect(this);
}

void SoftwareUpdater::startUpdater() {
    setState(true, checking_);
}

void SoftwareUpdater::checkForUpdates() {
    if (!started_)
        return;
    if (checking_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    if (!dialog_) {
        dialog_ = std::make_unique<QMessageBox>();
        // A message box is application-modal unless told otherwise.
        dialog_->setWindowModality(Qt::NonModal);
        dialog_->setWindowTitle(tr("Check for Updates"));
        dialog_->setIcon(QMessageBox::Information);
        dialog_->setText(tr("You have %1 of Tarnwell installed.").arg(installedVersionText()));
        dialog_->setInformativeText(tr("Updates come from the package Tarnwell was installed from: use your system's "
                                       "package manager to update it."));
        dialog_->setStandardButtons(QMessageBox::Ok);
        connect(dialog_.get(), &QDialog::finished, this, [this] { setState(started_, false); });
    }
    setState(started_, true);
    // Not exec(): the tray application's windows and event loop carry on while the dialog is open.
    dialog_->show();
}

void SoftwareUpdater::setState(bool started, bool checking) {
    const bool before = canCheckForUpdates();
    started_ = started;
    checking_ = checking;
    if (canCheckForUpdates() != before)
        emit canCheckForUpdatesChanged(canCheckForUpdates());
}

QString SoftwareUpdater::installedVersionText() const {
    const std::optional<QString> version = configuration_.shortVersionString();
    return version ? tr("version %1").arg(*version) : tr("an unknown version");
}

} // namespace tarnwell
