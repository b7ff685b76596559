#pragma once
// The main window for a test: shown and active, with a scratch folder, and the user's ways of
// typing into its boxes, clicking its buttons and pressing its shortcuts.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/session.h"
#include "overview/figures.h"
#include "ui/em_window.h"

namespace qbem::ui {

// Runs `act` on the next modal dialog of type T once it is open: `timer`, taken over for it, looks
// every 10 ms until then and stops before `act` runs.
template <typename T>
void WhenModalOpens(QTimer& timer, std::function<void(T*)> act) {
  QObject::disconnect(&timer, nullptr, nullptr, nullptr);
  timer.setSingleShot(false);
  QObject::connect(&timer, &QTimer::timeout, [&timer, act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;  // not open yet
    timer.stop();
    act(dialog);
  });
  timer.start(10);
}

class EMFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    em_ = std::make_unique<EM>(session_, figures_);
    em_->show();
    em_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(em_.get()));
  }
  void TearDown() override { em_.reset(); }

  QLineEdit* box(const char* name) { return em_->findChild<QLineEdit*>(QLatin1String(name)); }
  // Replaces the text of a box by typing, as a user does.
  void type(const char* name, const QString& text) {
    QLineEdit* edit = box(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  void click(const char* name) {
    auto* button = em_->findChild<QAbstractButton*>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Menu shortcuts go to the active window; a closed dialog may have left none active.
  void pressKey(Qt::Key key) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == em_->windowHandle(); }));
    QTest::keyClick(em_.get(), key, Qt::ControlModifier);
  }

  QTemporaryDir dir_;
  Session session_;
  Figures figures_;
  std::unique_ptr<EM> em_;
};

}  // namespace qbem::ui
