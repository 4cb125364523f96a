/*
 * Checks that ShowMessageBox, and the MessageBoxSink that dialogs use, show texts containing
 * markup unchanged as plain text, with the icon and title given, and hand back the button pressed.
 * AnswerMessageBox presses the answer from a timer while the modal box runs and reports what the
 * box's label held.
 */
#include "ui/widgets/message_box.h"
#include "ui/dialogs/dialog_messages.h"
#include "ui/message_box_answer.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::AnswerMessageBox;

// Names and templates as a store or a captured page may hold them.
const QString kMarkedUpTexts[] = {
    QStringLiteral("<span style=\"font-size:40pt;color:red\">Big</span> engine"),
    QStringLiteral("<img src=\"file:///etc/passwd\"> Pictures"),
    QStringLiteral("<html><body onload=\"document.forms[0].submit()\"><form "
                   "action=\"http://127.0.0.1/s\"><input name=q value=\"%^#*)(!*@^$*\">"
                   "</form></body></html>"),
    QStringLiteral("Tom & Jerry's <b>search</b>"),
};

TEST(MessageBoxTest, ShowsTextsWithMarkupAsTheyStandAndGivesTheAnswer) {
    for (const QString& text : kMarkedUpTexts) {
        SCOPED_TRACE(text.toStdString());
        // Both answers are tried, so the result is shown to follow the press rather than the
        // default Yes.
        for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
            QMessageBox::StandardButton result = QMessageBox::NoButton;
            const auto shown = AnswerMessageBox(
                [&] {
                    result = ShowMessageBox(nullptr, QMessageBox::Question, "Korvalen", text,
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
                },
                answer);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->text, text);
            EXPECT_EQ(shown->format, Qt::PlainText);
            EXPECT_EQ(shown->icon, QMessageBox::Question);
            EXPECT_EQ(result, answer);
        }
    }
}

TEST(MessageBoxTest, DialogMessagesShowTheirTextAsItStands) {
    const QString text = kMarkedUpTexts[0];
    const auto shown = AnswerMessageBox(
        [&] { MessageBoxSink(nullptr)(QMessageBox::Warning, "Korvalen - Err", text); },
        QMessageBox::Ok);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, "Korvalen - Err");
    EXPECT_EQ(shown->text, text);
    EXPECT_EQ(shown->format, Qt::PlainText);
    EXPECT_EQ(shown->icon, QMessageBox::Warning);
}

}  // namespace
}  // namespace kv
