#pragma once

#include "sync/approvedlist/ApprovedList.h"
#include "tracking/records/UploadNameFilterProtocol.h"

#include <QSet>

#include <optional>

namespace tarnwell {

// The category list as one upload sees it, with the sensitive categories the user agreed to send by name. It
// holds its own copy of the list, so an upload is encoded against the list as it was when the filter was built.
// The empty filter (no list) allows nothing.
class UploadNameFilter final : public UploadNameFilterProtocol {
public:
    UploadNameFilter() = default;
    UploadNameFilter(std::optional<ApprovedList> approvedList, QSet<QString> sensitiveCategoriesSentByName);

    // A listed name is allowed when its entry is not sensitive, or when it has a category the user opted into.
    bool allowsSite(const QString& domain) const override;
    bool allowsApp(const QString& bundleIdentifier) const override;

    const std::optional<ApprovedList>& approvedList() const { return approvedList_; }
    const QSet<QString>& sensitiveCategoriesSentByName() const { return sensitiveCategoriesSentByName_; }

private:
    bool allows(const HashedNameTable& table, const QString& name) const;

    std::optional<ApprovedList> approvedList_;
    QSet<QString> sensitiveCategoriesSentByName_;
};

} // namespace tarnwell
