#pragma once
#include <deque>
#include <string>
#include <vector>

namespace platform {

// What a cancelled (or failed) file dialog returns: one character, code 27.
inline const std::string cancel_marker = std::string(1, '\x1b');

enum class Answer { Yes, No };

// The seam for modal dialogs. Once enabled, each dialog takes the next queued
// answer at once (a file dialog with none queued is cancelled, a question is
// answered no) and records how it was called.
struct DialogCall {
    enum class Kind { OpenFile, SaveFile, YesNo, Message };
    Kind kind;
    std::string title;
    std::string proposed_name;  // file dialogs
    std::string filter;         // file dialogs
    int flag = 0;               // file dialogs
    std::string text;           // question and message
};

class DialogScript {
public:
    bool enabled = false;
    std::deque<std::string> file_answers;  // a path, or cancel_marker
    std::deque<Answer> answers;
    std::vector<DialogCall> calls;

    void answer_file(std::string path)
    {
        enabled = true;
        file_answers.push_back(std::move(path));
    }
    void answer_cancel() { answer_file(cancel_marker); }
    void answer(Answer a)
    {
        enabled = true;
        answers.push_back(a);
    }
};

}  // namespace platform
