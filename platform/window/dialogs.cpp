/*
 * Answers each dialog call in one of two ways. With the script enabled, the call is recorded and a
 * queued answer is used; otherwise a toolkit dialog or menu is built on the stack and run through
 * modal, which calls before_ and after_ around its nested event loop. Scripted answers are brought
 * within what the real dialog could return where the question limits it, such as a size or a menu
 * index. Two local classes add the handling of Esc repeats and missing folders.
 */
#include "platform/window/dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "platform/files/file_names.h"
#include "platform/runtime_error.h"
#include "platform/window/dialog_names.h"
#include "platform/window/qt_text.h"
#include "platform/window/sheet_size_dialog.h"

namespace platform {

namespace {

// Swallows the auto-repeats of Esc in one window and its children. The
// toolkit marks most of them; an X server repeat that it missed shows as a
// press at the very time of the release before it.
class EscapeRepeatFilter final : public QObject {
public:
    explicit EscapeRepeatFilter(QWidget* window) : window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Qt offers a key as a ShortcutOverride before it sends the KeyPress, so both have to be
        // swallowed for a repeat to have no effect.
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The filter sits on the application and sees the events of all its objects, so those of
        // other windows must pass through.
        if (widget == nullptr || widget->window() != window_ || key->key() != Qt::Key_Escape)
            return false;
        if (type == QEvent::KeyRelease) {
            last_release_ = key->timestamp();
            return false;
        }
        // Time 0 is excluded because last_release_ starts at 0, and a first press without a
        // timestamp would otherwise be swallowed. After a release at 5000, a press at 5000 is
        // dropped, while one at 5040 passes unless it is marked as a repeat.
        return key->isAutoRepeat() || (key->timestamp() != 0 && key->timestamp() == last_release_);
    }

private:
    QWidget* window_;
    quint64 last_release_ = 0;
};

// Refuses a typed name whose folder does not exist, and stays open.
class FileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo info(files.first());
            // A name that is itself a folder goes on to the base class. For /a/b/c.txt it is /a/b
            // that must exist; the file may be missing. Returning without the base accept is what
            // keeps the dialog open.
            if (!info.isDir() && !QFileInfo(info.absolutePath()).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                                     QFileDialog::tr("%1\nDirectory not found.\nPlease verify the "
                                                     "correct directory name was given.")
                                         .arg(QDir::toNativeSeparators(info.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

Dialogs::Dialogs(QWidget* owner, std::function<void()> before, std::function<void()> after)
    : owner_(owner), before_(std::move(before)), after_(std::move(after))
{
}

// The result is held so that after_ runs before the caller acts on it, which means run must return
// a value even where it goes unused. The return type is deduced, so this body has to stand ahead
// of its callers.
template <typename Run>
auto Dialogs::modal(Run run)
{
    before_();
    auto result = run();
    after_();
    return result;
}

std::optional<std::string> Dialogs::choose_file(DialogCall::Kind kind, std::string_view title,
                                                std::string_view proposed_name, std::string_view filter, int flag)
{
    // The flag and the filter are checked ahead of the script, so a scripted call fails on bad
    // arguments just as a real one does.
    if (flag != 0 && flag != 1)
        throw RuntimeError("file dialog flag must be 0 or 1, not " + std::to_string(flag));
    const QStringList name_filters = qt_name_filters(filter);
    if (script_.enabled) {
        script_.calls.push_back({kind, std::string(title), std::string(proposed_name), std::string(filter), flag, {}});
        if (script_.file_answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = std::move(script_.file_answers.front());
        script_.file_answers.pop_front();
        return answer;
    }
    const bool open = kind == DialogCall::Kind::OpenFile;
    FileDialog dialog(owner_, from_utf8(title), dialog_folder(proposed_name));
    // The toolkit's own dialog shows the labels as written and refuses
    // missing folders; a native one may do neither.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(name_filters);
    dialog.selectNameFilter(name_filters.first());
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A save takes AnyFile whatever the flag, since its name may be new; there the flag decides
    // the overwrite question instead.
    dialog.setFileMode(open && flag == 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!open)
        dialog.setOption(QFileDialog::DontConfirmOverwrite, flag == 1);
    dialog.setDefaultSuffix(QString());
    const QString name_box = dialog_name_box(proposed_name);
    if (!name_box.isEmpty())
        dialog.selectFile(name_box);
    const QString current = QDir::currentPath();
    const int result = modal([&dialog] { return dialog.exec(); });
    // Relative names are resolved against the process's current folder, as in dialog_folder, so a
    // change made while the dialog ran is undone, after a cancel too.
    if (QDir::currentPath() != current)
        QDir::setCurrent(current);
    const QStringList files = dialog.selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty())
        return std::nullopt;
    return chosen_file_bytes(files.first(), proposed_name);
}

Answer Dialogs::ask_yes_no(std::string_view title, std::string_view text, Answer default_answer, bool dismissable)
{
    if (script_.enabled) {
        DialogCall call{DialogCall::Kind::YesNo, std::string(title), {}, {}, 0, std::string(text), default_answer};
        call.dismissable = dismissable;
        script_.calls.push_back(std::move(call));
        if (script_.answers.empty())
            return Answer::No;
        const Answer answer = script_.answers.front();
        script_.answers.pop_front();
        // Without dismissable the real box turns Esc into no, so a scripted Dismissed becomes No
        // as well.
        return answer == Answer::Dismissed && !dismissable ? Answer::No : answer;
    }
    QMessageBox box(QMessageBox::Warning, from_utf8(title), from_utf8(text), QMessageBox::Yes | QMessageBox::No,
                    owner_);
    box.setDefaultButton(default_answer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // A fresh Esc answers no. Esc is also the key that asks this question:
    // held on, its repeats must not answer it too. Where Esc and the close
    // box only put the question off, they press a button nobody sees.
    QPushButton* later = nullptr;
    if (dismissable) {
        later = box.addButton(QMessageBox::Cancel);
        later->hide();
        box.setEscapeButton(later);
    } else {
        box.setEscapeButton(QMessageBox::No);
    }
    // Declared after the box, the filter is destroyed first and does not outlive the window it
    // compares with; Qt drops a destroyed filter from the application by itself.
    EscapeRepeatFilter ignore_repeats(&box);
    qApp->installEventFilter(&ignore_repeats);
    const int result = modal([&box] { return box.exec(); });
    if (later != nullptr && (result == QMessageBox::Cancel || box.clickedButton() == later))
        return Answer::Dismissed;
    return result == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void Dialogs::show_message(std::string_view title, std::string_view text)
{
    if (script_.enabled) {
        script_.calls.push_back({DialogCall::Kind::Message, std::string(title), {}, {}, 0, std::string(text)});
        return;
    }
    QMessageBox box(QMessageBox::Critical, from_utf8(title), from_utf8(text), QMessageBox::Ok, owner_);
    modal([&box] { return box.exec(); });
}

std::optional<SheetSize> Dialogs::ask_size(const SizeQuestion& question)
{
    if (script_.enabled) {
        DialogCall call{DialogCall::Kind::Size, question.title, {}, {}, 0, {}, {}, question, {}, {}};
        std::optional<SheetSize> answer;
        // A refused size is noted and the next answer tried; a queued nullopt stops the loop as a
        // cancel. If the queue runs out after a refusal, the reset answer counts as a cancel too.
        // With one refused and one good size queued, the call records one refusal and returns the
        // second.
        while (!script_.size_answers.empty()) {
            answer = script_.size_answers.front();
            script_.size_answers.pop_front();
            if (!answer)
                break;
            if (!question.choose_chip)
                answer->chip_pixels = 0;
            // A chip size of 0 means none was chosen, so the size is judged with the question's
            // own, but the answer returned still holds 0.
            const int chip = answer->chip_pixels != 0 ? answer->chip_pixels : question.chip_pixels;
            std::string refusal = sheet_size_refusal(answer->width, answer->height, chip);
            if (refusal.empty())
                break;
            call.refusals.push_back(std::move(refusal));
            answer.reset();
        }
        if (answer && !question.resize)
            answer->anchor_x = answer->anchor_y = 0;
        // Recorded after the loop, so that the call carries the refusals gathered there.
        script_.calls.push_back(std::move(call));
        return answer;
    }
    SheetSizeDialog dialog(owner_, {question.title, question.proposed, question.chip_pixels, question.choose_chip,
                                    question.resize, question.current_width, question.current_height});
    const int result = modal([&dialog] { return dialog.exec(); });
    if (result != QDialog::Accepted)
        return std::nullopt;
    return dialog.size();
}

int Dialogs::choose(std::string_view title, const std::vector<std::string>& items)
{
    if (script_.enabled) {
        script_.calls.push_back({DialogCall::Kind::Choice, std::string(title), {}, {}, 0, {}, {}, {}, {}, items});
        if (script_.choices.empty())
            return -1;
        const int choice = script_.choices.front();
        script_.choices.pop_front();
        // An index outside the items counts as no choice: with three items, 2 is returned as it is
        // and 3 becomes -1.
        return choice >= 0 && choice < static_cast<int>(items.size()) ? choice : -1;
    }
    QMenu menu(owner_);
    menu.setTitle(from_utf8(title));
    std::vector<QAction*> actions;
    for (const std::string& item : items)
        actions.push_back(menu.addAction(from_utf8(item)));
    if (!actions.empty())
        menu.setActiveAction(actions.front());
    QAction* chosen = modal([&menu] { return menu.exec(QCursor::pos()); });
    // exec returns null when the menu is closed without a choice; that matches no action and ends
    // in -1. The actions were added in item order, so the position found is the item's index.
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == chosen)
            return static_cast<int>(i);
    return -1;
}

}  // namespace platform
