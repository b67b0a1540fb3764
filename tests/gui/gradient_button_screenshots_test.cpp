// Not a check: a picture of the gradient button in every style and in the house style (released,
// pressed, disabled, with the focus frame, two caption lines), for a developer to look at.
// Written when KOVO_SCREENSHOT_DIR names a folder (scripts/screenshot); skipped otherwise.

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QTest>
#include <QWidget>

#include "controls/house_style.h"
#include "controls/orvik_button.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_application.h"

namespace kovo::controls {
namespace {

TEST(GradientButtonScreenshots, EveryStyleAndTheHouseStyle) {
  const std::optional<QDir> folder = ScreenshotFolder();
  if (!folder) GTEST_SKIP() << "KOVO_SCREENSHOT_DIR is not set";
  TestGuiApplication();

  QWidget sheet;
  sheet.setWindowTitle(QStringLiteral("TOrvikButton"));
  auto* grid = new QGridLayout(&sheet);
  const auto add = [&](int row, int column, const QString& caption) {
    auto* button = new TOrvikButton;
    button->setFixedSize(110, 36);
    button->setCaption(caption);
    grid->addWidget(button, row, column);
    return button;
  };

  const char* const names[] = {"Horizontal", "Vertical", "Rectangle", "VertCenter", "HorizCenter",
                               "LeftTop",    "RightTop", "LTRB",      "RTLB",       "Elliptic",
                               "None",       "Image",    "TextOnly"};
  QImage picture(24, 24, QImage::Format_RGB32);
  picture.fill(QColor(0x34, 0x49, 0x5F));
  for (int style = gsHorizontal; style <= gsTextOnly; ++style) {
    TOrvikButton* button = add(style / 5, style % 5, QString::fromLatin1(names[style]));
    button->setGradientStyle(static_cast<TGradientStyle>(style));
    button->setBeginColor(QColor(0xA9, 0xBC, 0xCF));
    button->setEndColor(QColor(0x34, 0x49, 0x5F));
    if (style == gsImage) button->setImage(picture);
  }

  const QString houseCaptions[] = {QStringLiteral("확 인"), QStringLiteral("누름"),
                                   QStringLiteral("사용 안 함"), QStringLiteral("기본"),
                                   QStringLiteral("두 줄\r\n캡션")};
  TOrvikButton* house[5];
  for (int i = 0; i < 5; ++i) {
    house[i] = add(3, i, houseCaptions[i]);
    ApplyHouseStyle(*house[i]);
    ShowPressedColor(*house[i]);
  }
  house[2]->setEnabled(false);
  house[3]->setDefault(true);
  house[4]->setVTextLayout(tlMiddle);
  house[4]->setHTextLayout(tlCenter);

  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  QTest::mousePress(house[1], Qt::LeftButton);  // held while the picture is taken
  EXPECT_TRUE(SaveScreenshot(sheet, *folder, "gradient_buttons.png"));
  QTest::mouseRelease(house[1], Qt::LeftButton);
}

}  // namespace
}  // namespace kovo::controls
