#pragma once
// The dialog that asks for a sheet's size in chips, with the pixels it makes
// beside it; for a new sheet also the chips' size, for a canvas that changes
// size where the old pixels stay.
// A size the bitmap objects cannot take is refused in the dialog, with the
// reason, and OK stays disabled until the size is one they take.
#include <QDialog>
#include <QString>

#include <array>
#include <string>

#include "platform/window/sheet_size.h"

class QButtonGroup;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

namespace platform {

struct SheetSizeRequest {
    std::string title;
    SheetSize proposed;
    int chip_pixels = 32;
    // A new sheet: a third box asks for the chip size, proposing chip_pixels.
    bool choose_chip = false;
    // The size of the sheet now, in pixels; a canvas's change of size shows
    // it and asks where the old pixels stay.
    bool resize = false;
    int current_width = 0;
    int current_height = 0;
};

class SheetSizeDialog final : public QDialog {
public:
    SheetSizeDialog(QWidget* owner, const SheetSizeRequest& request);

    SheetSize size() const;
    // Why the size as it stands is refused; empty when OK takes it.
    QString refusal() const;

private:
    void size_changed();

    int chip_pixels() const;

    int chip_pixels_;
    QSpinBox* chip_ = nullptr;  // a new sheet's chip size
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QLabel* width_pixels_ = nullptr;
    QLabel* height_pixels_ = nullptr;
    QLabel* refusal_ = nullptr;
    QButtonGroup* anchors_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace platform
