#pragma once
// The two faces of the window, chosen from the Japanese Gothic faces that are
// installed, with the toolkit's own as the fallback.
#include <QFont>

#include <thread>

namespace platform {

// Reads the system's font configuration and the caches of its font folders
// in a thread of its own, from construction on: the window's first text
// needs them, and reading them takes as long as a good part of the toolkit's
// own start, which goes on meanwhile. wait() (or the destructor) waits until
// they are read; the faces below need not call it.
class FontConfigurationReader {
public:
    FontConfigurationReader();
    ~FontConfigurationReader();
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

    void wait();

private:
    std::thread reader_;
};

// The fixed-pitch face of the ruler numbers (character height 13 pixels) and
// the proportional face of the controls, at the given point size.
QFont fixed_font();
QFont proportional_font(int points);

}  // namespace platform
