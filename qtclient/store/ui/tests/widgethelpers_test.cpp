// ActivateWidget: bringing a widget inside nested tab widgets to the front.
#include "qtclient/store/ui/widgethelpers.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ActivateWidgetTest, ShowsThePageOfEveryTabWidgetAbove)
{
    // window -> outer tabs -> page "inner" -> inner tabs -> page "chat" -> field
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    auto* outer = new QTabWidget;
    layout->addWidget(outer);
    outer->addTab(new QWidget, QStringLiteral("first"));
    auto* innerPage = new QWidget;
    outer->addTab(innerPage, QStringLiteral("inner"));
    auto* inner = new QTabWidget;
    (new QVBoxLayout(innerPage))->addWidget(inner);
    inner->addTab(new QWidget, QStringLiteral("other"));
    auto* chatPage = new QWidget;
    inner->addTab(chatPage, QStringLiteral("chat"));
    auto* field = new QLineEdit;
    (new QVBoxLayout(chatPage))->addWidget(field);
    window->show();
    ASSERT_EQ(outer->currentIndex(), 0);
    ASSERT_EQ(inner->currentIndex(), 0);

    ActivateWidget(field);
    EXPECT_EQ(outer->currentWidget(), innerPage);
    EXPECT_EQ(inner->currentWidget(), chatPage);

    ActivateWidget(inner->widget(0)); // a page itself
    EXPECT_EQ(inner->currentIndex(), 0);
    ActivateWidget(nullptr);
}

} // namespace
