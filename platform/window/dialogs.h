#pragma once
// The modal dialogs of a window: the open and save dialogs, the yes/no
// question and the message box, and the script that answers them in tests.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window/sheet_size.h"

class QWidget;

namespace platform {

// Dismissed: Esc or the close box, where a question takes them to mean "not
// now" rather than no (elsewhere they answer no).
enum class Answer { Yes, No, Dismissed };

// What a size dialog asks for: a new sheet's size, or a canvas's new size
// and where its pixels stay.
struct SizeQuestion {
    std::string title;
    SheetSize proposed;  // chips
    int chip_pixels = 32;
    bool choose_chip = false;  // a new sheet: the chip size is asked too, chip_pixels proposed
    bool resize = false;
    int current_width = 0;  // pixels, shown when resizing
    int current_height = 0;
};

// The seam for modal dialogs. Once enabled, each dialog takes the next queued
// answer at once (a file dialog with none queued is cancelled, a question is
// answered no, a size dialog and a choice are cancelled) and records how it
// was called. A size dialog refuses a queued size as the real one does, notes
// why and takes the next answer, as a user who reads the reason would.
struct DialogCall {
    enum class Kind { OpenFile, SaveFile, YesNo, Message, Size, Choice };
    Kind kind;
    std::string title;
    std::string proposed_name;            // file dialogs
    std::string filter;                   // file dialogs
    int flag = 0;                         // file dialogs
    std::string text;                     // question and message
    Answer default_answer = Answer::Yes;  // question
    SizeQuestion size{};                  // size dialog
    std::vector<std::string> refusals{};  // size dialog: the reasons shown
    std::vector<std::string> items{};     // choice
    bool dismissable = false;             // question
};

class DialogScript {
public:
    bool enabled = false;
    std::deque<std::optional<std::string>> file_answers;  // a path, or none for a cancel
    std::deque<Answer> answers;
    std::deque<std::optional<SheetSize>> size_answers;  // nullopt: cancelled
    std::deque<int> choices;                            // an item's index, or -1: none
    std::vector<DialogCall> calls;

    void answer_file(std::string path)
    {
        enabled = true;
        file_answers.push_back(std::move(path));
    }
    void answer_cancel()
    {
        enabled = true;
        file_answers.push_back(std::nullopt);
    }
    void answer(Answer a)
    {
        enabled = true;
        answers.push_back(a);
    }
    void answer_size(std::optional<SheetSize> size)
    {
        enabled = true;
        size_answers.push_back(size);
    }
    void choose(int item)
    {
        enabled = true;
        choices.push_back(item);
    }
};

// The dialogs, owned by one window. With the script enabled they answer from
// it at once and record the call instead of opening.
class Dialogs {
public:
    // before runs as a dialog opens, after once it closed: the window's loop
    // stops meanwhile.
    Dialogs(QWidget* owner, std::function<void()> before, std::function<void()> after);

    // The flag is 0 or 1, anything else a runtime error, like a malformed
    // filter text. Open: 1 accepts a missing file. Save: 1 asks no question
    // before replacing a file. The chosen file's full path, or no name when
    // the dialog was cancelled or could not be shown.
    std::optional<std::string> choose_file(DialogCall::Kind kind, std::string_view title,
                                           std::string_view proposed_name, std::string_view filter, int flag);
    // Warning icon. Esc and the close box answer no, or Dismissed when dismissable.
    Answer ask_yes_no(std::string_view title, std::string_view text, Answer default_answer, bool dismissable = false);
    void show_message(std::string_view title, std::string_view text);  // critical icon, OK
    // The size, or nothing when cancelled.
    std::optional<SheetSize> ask_size(const SizeQuestion& question);
    // A small menu of the items at the pointer, the first one active (an "&"
    // marks an item's letter, a tab the keys shown beside it): the index of
    // the one chosen, or -1 when none was.
    int choose(std::string_view title, const std::vector<std::string>& items);
    DialogScript& script() { return script_; }

private:
    template <typename Run>
    auto modal(Run run);

    QWidget* owner_;
    std::function<void()> before_;
    std::function<void()> after_;
    DialogScript script_;
};

}  // namespace platform
