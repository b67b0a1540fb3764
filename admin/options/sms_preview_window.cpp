/*
 * Shows a sample SMS on a painted phone. PhonePicture draws the body, the screen frame, a keypad
 * and a slot. A read-only, transparent, frameless text box is placed as a child of the picture at
 * kScreen, so the text lies on the painted screen. The dialog then fixes its size at its size hint
 * and centres itself on show.
 */
#include "admin/options/sms_preview_window.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/forms/house_window.h"
#include "platform/text.h"

namespace kovo::admin {
namespace {

// The picture of a phone; its screen is left for the sample text on top of it.
class PhonePicture : public QWidget {
 public:
  // This is the text box's geometry; paintEvent draws the screen frame 6 pixels larger on each
  // side around it.
  static constexpr QRect kScreen{28, 48, 164, 150};

  PhonePicture() { setFixedSize(220, 330); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x48), 2));
    painter.setBrush(QColor(0x6E, 0x78, 0x8C));
    painter.drawRoundedRect(rect().adjusted(6, 6, -6, -6), 28, 28);
    painter.setBrush(QColor(0xD8, 0xE8, 0xC8));
    painter.drawRoundedRect(kScreen.adjusted(-6, -6, 6, 6), 6, 6);
    painter.setBrush(QColor(0xB8, 0xC0, 0xCC));
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 3; ++column) {
        // The keypad has 3 columns 50 pixels apart and 4 rows 24 pixels apart. The last key ends
        // at x 178 and y 306, inside the 220 by 330 picture.
        painter.drawRoundedRect(QRect(40 + column * 50, 218 + row * 24, 38, 16), 6, 6);
      }
    }
    painter.drawEllipse(QRect(96, 20, 28, 8));
  }
};

}  // namespace

TFrm_Preview::TFrm_Preview(const std::string& sample, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Frm_Preview"));
  setFont(HouseFont(font()));
  setWindowTitle(Display("미리보기"_cp949));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  auto* phone = new PhonePicture;
  layout->addWidget(phone, 0, Qt::AlignHCenter);

  // The text box is parented to the picture rather than added to the layout, so setGeometry places
  // it in the picture's own coordinates.
  me_sample = new QPlainTextEdit(phone);
  me_sample->setObjectName(QStringLiteral("me_sample"));
  me_sample->setReadOnly(true);
  me_sample->setFrameShape(QFrame::NoFrame);
  me_sample->setGeometry(PhonePicture::kScreen);
  me_sample->setStyleSheet(QStringLiteral("background: transparent;"));
  QString shown = Display(sample);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  me_sample->setPlainText(shown);

  BitBtn1 = new QPushButton(Display("확   인"_cp949));
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  setFixedSize(sizeHint());
}

void TFrm_Preview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  // When the parent's window has a parent of its own, the preview centres on that outer window.
  // For example, with the options dialog as parent, it centres on the window that holds the
  // options dialog.
  if (owner != nullptr && owner->parentWidget() != nullptr) owner = owner->parentWidget()->window();
  CentreWindow(*this, owner);
}

}  // namespace kovo::admin
