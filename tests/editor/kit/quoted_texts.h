// Checks a window's own texts against a table: each control, found by its
// name, shows its caption (label, button, check or option box, group title)
// whole, or carries its tool tip, exactly as the table gives it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <vector>

#include "editor/kit/form_layout.h"

namespace apptest {

enum class Said { kCaption, kTip };

struct QuotedText {
  const char* control;  // objectName
  Said what;
  const char* text;     // UTF-8
};

inline QString CaptionOf(const QWidget* c) {
  if (auto* l = qobject_cast<const QLabel*>(c)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(c)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(c)) return g->title();
  return {};
}

inline void ExpectQuotedTexts(const QWidget* window, const std::vector<QuotedText>& table) {
  for (const QuotedText& q : table) {
    SCOPED_TRACE(::testing::Message() << q.control << ": " << q.text);
    const auto* c = window->findChild<const QWidget*>(QString::fromLatin1(q.control));
    if (!c) {
      ADD_FAILURE() << "no such control";
      continue;
    }
    const QString want = QString::fromUtf8(q.text);
    if (q.what == Said::kTip) {
      EXPECT_EQ(c->toolTip(), want);
      continue;
    }
    EXPECT_EQ(CaptionOf(c), want);
    // A group's title is drawn by the style; other captions must not be cut.
    if (!qobject_cast<const QGroupBox*>(c)) {
      EXPECT_TRUE(editor::kit::CaptionFits(c)) << "the caption is cut";
    }
  }
}

}  // namespace apptest
