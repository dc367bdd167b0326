/*
 * Builds a dialog that asks for a sheet's size in chips and, depending on the request, for the
 * chip size and for where the old picture stays. Each change of a number box runs size_changed,
 * which works out the pixel sizes again, asks sheet_size_refusal for a reason, shows it and
 * enables OK only when there is none. The caller reads the answer through size(), which turns the
 * chosen anchor button back into a column and a row.
 */
#include "platform/window/sheet_size_dialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/window/qt_text.h"

namespace platform {

namespace {

// The boxes take more than any sheet can have, so that a size too large is
// refused with its reason instead of the keys being swallowed.
constexpr int box_maximum = 999999;

// Row by row from the top left, in the order of the button ids. The macro only marks the texts for
// translation; they are looked up when the tooltips are set.
const std::array<const char*, 9> anchor_names{
    QT_TRANSLATE_NOOP("SheetSizeDialog", "左上"), QT_TRANSLATE_NOOP("SheetSizeDialog", "上"),
    QT_TRANSLATE_NOOP("SheetSizeDialog", "右上"), QT_TRANSLATE_NOOP("SheetSizeDialog", "左"),
    QT_TRANSLATE_NOOP("SheetSizeDialog", "中央"), QT_TRANSLATE_NOOP("SheetSizeDialog", "右"),
    QT_TRANSLATE_NOOP("SheetSizeDialog", "左下"), QT_TRANSLATE_NOOP("SheetSizeDialog", "下"),
    QT_TRANSLATE_NOOP("SheetSizeDialog", "右下"),
};

// Made without a parent: the dialog takes it over through the layout it is added to. Zero can be
// entered too, and is then refused with a reason.
QSpinBox* chip_box(int value)
{
    auto* box = new QSpinBox;
    box->setRange(0, box_maximum);
    box->setValue(value);
    box->setSuffix(QCoreApplication::translate("SheetSizeDialog", " チップ"));
    box->setAccelerated(true);
    return box;
}

}  // namespace

SheetSizeDialog::SheetSizeDialog(QWidget* owner, const SheetSizeRequest& request)
    : QDialog(owner), chip_pixels_(request.chip_pixels)
{
    setWindowTitle(from_utf8(request.title));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    if (request.resize) {
        auto* now = new QLabel(QCoreApplication::translate("SheetSizeDialog", "現在のサイズ: %1 x %2 ピクセル")
                                   .arg(request.current_width)
                                   .arg(request.current_height));
        now->setObjectName(QStringLiteral("current"));
        layout->addWidget(now);
    }

    auto* form = new QFormLayout;
    width_ = chip_box(request.proposed.width);
    width_->setObjectName(QStringLiteral("width"));
    height_ = chip_box(request.proposed.height);
    height_->setObjectName(QStringLiteral("height"));
    width_pixels_ = new QLabel;
    width_pixels_->setObjectName(QStringLiteral("width_pixels"));
    height_pixels_ = new QLabel;
    height_pixels_->setObjectName(QStringLiteral("height_pixels"));
    // Each box with its pixels beside it; Alt and the label's letter go to the box.
    auto row = [form](const QString& caption, QSpinBox* box, QLabel* pixels) {
        auto* label = new QLabel(caption);
        label->setBuddy(box);
        auto* line = new QHBoxLayout;
        line->addWidget(box);
        line->addWidget(pixels);
        line->addStretch();
        form->addRow(label, line);
    };
    row(QCoreApplication::translate("SheetSizeDialog", "幅(&W):"), width_, width_pixels_);
    row(QCoreApplication::translate("SheetSizeDialog", "高さ(&H):"), height_, height_pixels_);
    if (request.choose_chip) {
        // Past the limits too, so that a size out of range is refused with
        // its reason like the others.
        chip_ = new QSpinBox;
        chip_->setObjectName(QStringLiteral("chip"));
        chip_->setRange(0, box_maximum);
        chip_->setValue(request.chip_pixels);
        chip_->setSuffix(QCoreApplication::translate("SheetSizeDialog", " ピクセル"));
        // Stands where the other rows show their pixel count; its text never changes, so no member
        // keeps it.
        auto* square = new QLabel(QCoreApplication::translate("SheetSizeDialog", "四方"));
        row(QCoreApplication::translate("SheetSizeDialog", "チップ(&C):"), chip_, square);
    }
    layout->addLayout(form);

    if (request.resize) {
        // Nine buttons in the places they stand for; the arrow keys move
        // between them, Tab moves past them.
        auto* group = new QGroupBox(QCoreApplication::translate("SheetSizeDialog", "元の絵の位置"));
        auto* grid = new QGridLayout(group);
        anchors_ = new QButtonGroup(this);
        // The id holds both coordinates, column i % 3 and row i / 3: id 5 is column 2 of row 1,
        // the right of the middle row.
        for (int i = 0; i < 9; ++i) {
            auto* button = new QRadioButton;
            button->setObjectName(QStringLiteral("anchor_%1_%2").arg(i % 3).arg(i / 3));
            button->setToolTip(
                QCoreApplication::translate("SheetSizeDialog", anchor_names[static_cast<std::size_t>(i)]));
            // The buttons carry no text, so assistive tools need the name of the position from
            // here.
            button->setAccessibleName(button->toolTip());
            anchors_->addButton(button, i);
            grid->addWidget(button, i / 3, i % 3, Qt::AlignCenter);
        }
        // The reverse of the split in size(): anchor_x 1 and anchor_y 2 give 7, the bottom middle.
        // A result outside 0 to 8 falls back to the top left.
        const int proposed = request.proposed.anchor_y * 3 + request.proposed.anchor_x;
        anchors_->button(proposed >= 0 && proposed < 9 ? proposed : 0)->setChecked(true);
        layout->addWidget(group, 0, Qt::AlignLeft);
    }

    refusal_ = new QLabel;
    refusal_->setObjectName(QStringLiteral("refusal"));
    refusal_->setStyleSheet(QStringLiteral("color: #c00000;"));
    refusal_->setWordWrap(true);
    layout->addWidget(refusal_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->button(QDialogButtonBox::Ok)->setDefault(true);
    // Checks the size once more, so accepting does not depend on the OK button's state alone.
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        if (refusal().isEmpty())
            accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);
    // Ties the dialog to the size its contents ask for: it grows and shrinks as the refusal
    // appears and goes, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(width_, &QSpinBox::valueChanged, this, [this] { size_changed(); });
    connect(height_, &QSpinBox::valueChanged, this, [this] { size_changed(); });
    if (chip_ != nullptr)
        connect(chip_, &QSpinBox::valueChanged, this, [this] { size_changed(); });
    // The starting values were set before the signals were connected, so the pixel labels, the
    // refusal and the OK button get their first state here. It needs all of those widgets to
    // exist.
    size_changed();
    width_->setFocus();
    // Typing at once replaces the proposed width.
    width_->selectAll();
}

int SheetSizeDialog::chip_pixels() const { return chip_ != nullptr ? chip_->value() : chip_pixels_; }

SheetSize SheetSizeDialog::size() const
{
    // Without a chip box the chip size is left 0, meaning unchanged, whereas chip_pixels() gives
    // the requested one for calculating.
    SheetSize s{width_->value(), height_->value(), 0, 0, chip_ != nullptr ? chip_->value() : 0};
    // Without the anchor buttons both anchors stay 0, the top left.
    if (anchors_ != nullptr) {
        const int id = anchors_->checkedId();
        s.anchor_x = id % 3;
        s.anchor_y = id / 3;
    }
    return s;
}

QString SheetSizeDialog::refusal() const
{
    return from_utf8(sheet_size_refusal(width_->value(), height_->value(), chip_pixels()));
}

void SheetSizeDialog::size_changed()
{
    // Widened before multiplying: two boxes at 999999 give 999998000001, too large for a 32-bit
    // int, and such values can be entered before they are refused.
    const auto pixels = [this](QSpinBox* box) {
        return QCoreApplication::translate("SheetSizeDialog", "= %1 ピクセル")
            .arg(static_cast<long long>(box->value()) * chip_pixels());
    };
    width_pixels_->setText(pixels(width_));
    height_pixels_->setText(pixels(height_));
    const QString reason = refusal();
    refusal_->setText(reason);
    refusal_->setVisible(!reason.isEmpty());
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(reason.isEmpty());
}

}  // namespace platform
