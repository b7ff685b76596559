#include "ui/settings_place.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace qbem::ui {
namespace {

// The settings under an organisation of their own for the test, and the earlier file beside them.
class SettingsPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QCoreApplication::setOrganizationName(QStringLiteral("QuenbyPlaceTest"));
    QFile::remove(QSettings().fileName());
    QFile::remove(earlierSettingsFile());
    QDir().mkpath(QFileInfo(earlierSettingsFile()).absolutePath());
  }
  void TearDown() override {
    QFile::remove(QSettings().fileName());
    QFile::remove(earlierSettingsFile());
    QCoreApplication::setOrganizationName(QString());
  }
};

TEST_F(SettingsPlaceTest, TheEarlierFileIsReadOnceIntoTheNewPlace) {
  EXPECT_TRUE(earlierSettingsFile().endsWith(QStringLiteral("/Unknown Organization/") +
                                             QFileInfo(QSettings().fileName()).fileName()));
  {
    QSettings old(earlierSettingsFile(), QSettings::NativeFormat);
    old.setValue(QStringLiteral("figures/kDouble/geometry"), QByteArray("kept place"));
    old.setValue(QStringLiteral("view/axes"), true);
  }
  ASSERT_TRUE(adoptEarlierSettings());
  EXPECT_EQ(QSettings().value(QStringLiteral("figures/kDouble/geometry")).toByteArray(), "kept place");
  EXPECT_TRUE(QSettings().value(QStringLiteral("view/axes")).toBool());
  EXPECT_TRUE(QFileInfo::exists(earlierSettingsFile()));  // left as it was

  // Once the new file exists, the earlier one is never read again.
  QSettings().setValue(QStringLiteral("view/axes"), false);
  QSettings().sync();
  EXPECT_FALSE(adoptEarlierSettings());
  EXPECT_FALSE(QSettings().value(QStringLiteral("view/axes")).toBool());
}

TEST_F(SettingsPlaceTest, ALinkInPlaceOfTheEarlierFileIsNotFollowed) {
  const QString elsewhere =
      QFileInfo(earlierSettingsFile()).absolutePath() + QStringLiteral("/elsewhere.conf");
  {
    QSettings other(elsewhere, QSettings::NativeFormat);
    other.setValue(QStringLiteral("view/axes"), true);
  }
  ASSERT_TRUE(QFile::link(elsewhere, earlierSettingsFile()));
  EXPECT_FALSE(adoptEarlierSettings());
  EXPECT_FALSE(QSettings().contains(QStringLiteral("view/axes")));
  QFile::remove(elsewhere);
}

}  // namespace
}  // namespace qbem::ui
