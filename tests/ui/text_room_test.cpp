// Windows laid out at the design's places make room for texts wider than the design's font.
#include "ui/widgets/text_room.h"
#include "support/window_texts.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

QLabel* NewLabel(const QString& text, const QRect& place, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    return label;
}

template <typename T>
T* NewControl(const QRect& place, QWidget* parent) {
    auto* control = new T(parent);
    control->setGeometry(place);
    return control;
}

TEST(TextRoomTest, AWindowWhoseTextsFitStaysAsDesigned) {
    QDialog window;
    window.setFixedSize(400, 120);
    auto* frame = new QGroupBox(QStringLiteral("Frame"), &window);
    frame->setGeometry(8, 8, 384, 70);
    std::vector<QWidget*> controls = {
        NewLabel(QStringLiteral("Name:"), QRect(8, 20, 100, 20), frame),
        NewControl<QLineEdit>(QRect(120, 20, 250, 22), frame),
        new QPushButton(QStringLiteral("OK"), &window),
    };
    controls.back()->setGeometry(300, 86, 92, 26);
    std::vector<QRect> designed;
    for (const QWidget* control : controls) designed.push_back(control->geometry());

    FitTexts(&window);

    for (size_t i = 0; i < controls.size(); ++i) EXPECT_EQ(controls[i]->geometry(), designed[i]);
    EXPECT_EQ(frame->geometry(), QRect(8, 8, 384, 70));
    EXPECT_EQ(window.size(), QSize(400, 120));
    EXPECT_TRUE(kvtest::TextProblems(&window).isEmpty());
}

// The report dialog's pattern: captions too narrow for their texts, a note laid over the end of
// its caption, boxes in a column ending on one edge with the frame's text, the dialog's buttons
// under the frame's right edge.
TEST(TextRoomTest, RoomIsMadeAtTheEdgeThatNeedsItAndEdgesStayInLine) {
    QDialog window;
    window.setFixedSize(240, 150);
    auto* frame = new QGroupBox(&window);
    frame->setGeometry(8, 0, 224, 110);
    QLabel* headline = NewLabel(QStringLiteral("A headline that the design made far too narrow"),
                                QRect(8, 10, 208, 18), frame);
    QLabel* caption = NewLabel(QStringLiteral("&Website address:"), QRect(8, 40, 40, 18), frame);
    auto* address = NewControl<QLineEdit>(QRect(56, 40, 160, 22), frame);
    caption->setBuddy(address);
    QLabel* email = NewLabel(QStringLiteral("&Email:"), QRect(8, 70, 40, 18), frame);
    QLabel* note = NewLabel(QStringLiteral("(Optional)"), QRect(20, 70, 28, 18), frame);
    auto* emailBox = NewControl<QLineEdit>(QRect(56, 70, 160, 22), frame);
    email->setBuddy(emailBox);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setGeometry(104, 118, 60, 24);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window);
    cancel->setGeometry(172, 118, 60, 24);

    FitTexts(&window);

    const QStringList problems = kvtest::TextProblems(&window);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    // Places on the left and heights are the design's.
    for (const QWidget* control : std::vector<QWidget*>{headline, caption, email})
        EXPECT_EQ(control->x(), 8);
    EXPECT_EQ(caption->y(), 40);
    EXPECT_EQ(emailBox->height(), 22);
    // The boxes moved on as one column, and they and the headline end on one edge.
    EXPECT_GT(address->x(), 56);
    EXPECT_EQ(emailBox->x(), address->x());
    EXPECT_GE(note->x(), email->x() + email->fontMetrics().horizontalAdvance("Email:"));
    EXPECT_EQ(address->geometry().right(), headline->geometry().right());
    EXPECT_EQ(emailBox->geometry().right(), headline->geometry().right());
    // The frame and the dialog grew around them; the buttons keep to the frame's right edge.
    EXPECT_GT(window.width(), 240);
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "still of fixed size";
    EXPECT_EQ(window.width() - frame->geometry().right(), 240 - 231);
    EXPECT_EQ(cancel->geometry().right(), frame->geometry().right());
    EXPECT_EQ(cancel->x() - ok->x(), 68);
    EXPECT_EQ(ok->size(), QSize(60, 24));
}

TEST(TextRoomTest, AWrappedLabelGrowsDownAndWhatIsBelowMovesDown) {
    QDialog window;
    window.setFixedSize(200, 100);
    QLabel* info = NewLabel(QStringLiteral("A long notice that wraps over several lines in this "
                                           "narrow dialog, more than its design had room for."),
                            QRect(8, 8, 184, 20), &window);
    info->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("OK"), &window);
    ok->setGeometry(132, 68, 60, 24);

    FitTexts(&window);

    EXPECT_EQ(info->width(), 184);
    EXPECT_GE(info->height(), info->heightForWidth(184));
    EXPECT_EQ(ok->y(), 68 + info->height() - 20);
    EXPECT_EQ(window.height(), 100 + info->height() - 20);
    EXPECT_TRUE(kvtest::TextProblems(&window).isEmpty());
}

}  // namespace
}  // namespace kv
