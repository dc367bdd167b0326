#pragma once
// Files dropped on a window from a file manager. A drag is taken only while
// it offers a list of local files (the pointer shows a refusal for anything
// else, and while a modal box is open); a drop is reported with where it
// landed, in client pixels, and the names it carried.
#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "platform/window/keys.h"

class QMimeData;
class QWidget;

namespace platform {

struct FileDrop {
    PointerPosition position;
    // In the order given, as the file system spells them: bytes, which need
    // not be valid text.
    std::vector<std::string> files;
    bool shift = false;  // held at the drop
};

// The local file names in a drag's URL list; empty when there is no list, it
// is empty, or any entry is not a file: URL naming a full path on this machine.
std::vector<std::string> dropped_file_names(const QMimeData& data);

class FileDrops final : public QObject {
public:
    using Report = std::function<void(FileDrop drop)>;

    // Takes drops on the window and every widget in it while it lives.
    FileDrops(QWidget* window, Report report);
    ~FileDrops() override;

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QWidget* window_;
    Report report_;
    bool files_offered_ = false;  // by the drag over the window now
};

}  // namespace platform
