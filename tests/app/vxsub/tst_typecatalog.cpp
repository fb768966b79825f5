/*
 * Checks the object-type catalog through its free functions: names and codes in both directions,
 * the settings flag, localized name and window kind of each browser type, which types each server
 * version offers, and the shared icon list indexed by type code. Each test builds its expectations
 * from literal tables, so a new type needs only a new row. The browser range must line up one for
 * one with the order of the settings' type flags.
 */
#include "core/settings.h"
#include "core/typecatalog.h"

#include <QImage>
#include <gtest/gtest.h>

// Each row is checked three ways: the name gives its code, the lower-case name gives the same
// code, and the code gives back the upper-case name.
TEST(TypeCatalog, NamesAndCodesConvertBothWays)
{
    const struct
    {
        const char *name;
        int code;
    } cases[] = {
        {"TABLE", 45},         {"TABLE PARTITION", 73},
        {"INDEX", 46},         {"INDEX PARTITION", 74},
        {"VIEW", 47},          {"JAVA SOURCE", 48},
        {"JAVA CLASS", 49},    {"JAVA RESOURCE", 50},
        {"PROCEDURE", 51},     {"FUNCTION", 52},
        {"PACKAGE", 53},       {"PACKAGE BODY", 54},
        {"TYPE", 55},          {"TYPE BODY", 56},
        {"TRIGGER", 57},       {"SEQUENCE", 58},
        {"CLUSTER", 59},       {"SYNONYM", 60},
        {"SNAPSHOT", 61},      {"SNAPSHOT LOG", 62},
        {"REFRESH GROUP", 63}, {"DATABASE LINK", 64},
        {"LIBRARY", 65},       {"DIRECTORY", 72},
        {"CONSTRAINT", 66},    {"USER", 2},
        {"ROLE", 68},          {"PROFILE", 67},
        {"TABLESPACE", 69},    {"ROLLBACK SEGMENT", 70},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(TypeCodeOf(name), c.code) << c.name;
        EXPECT_EQ(TypeCodeOf(name.toLower()), c.code) << c.name;
        EXPECT_EQ(TypeNameOf(c.code), name) << c.code;
    }
    EXPECT_EQ(TypeCodeOf("package body"), 54);
    // Code 3 is in no row above, yet it still gives "USER", so code-to-name is not a plain inverse
    // of name-to-code.
    EXPECT_EQ(TypeNameOf(3), "USER") << "the connected user's icon is a user too";

    // A leading or trailing blank, a prefix, a longer name and the empty string all give 255, so
    // matching is on whole names, ignoring case, with no trimming.
    for (const char *other : {"MATERIALIZED VIEW", "TABLE ", " TABLE", "TAB", "PACKAGE BOD", ""})
        EXPECT_EQ(TypeCodeOf(QString::fromLatin1(other)), 255) << other;
    // Codes in the gaps, past the listed ones, 255 and a negative code all give an empty QString,
    // with no fallback name.
    for (int code : {0, 1, 4, 44, 71, 97, 255, -1})
        EXPECT_EQ(TypeNameOf(code), QString()) << code;
}

TEST(TypeCatalog, BrowserTypesFollowTheSettingsFlagsAndServerVersions)
{
    // The browser range is in the order of the settings' type flags.
    for (int code = VxType::FirstBrowserType; code <= VxType::LastBrowserType; ++code) {
        const TvxObjectType *t = objectTypeOf(code);
        ASSERT_NE(t, nullptr) << code;
        EXPECT_EQ(t->settingName,
                  QString::fromLatin1(Settings::typeFlagName(code - VxType::FirstBrowserType)));
        EXPECT_FALSE(t->japaneseName.isEmpty()) << code;
        EXPECT_FALSE(t->windowKind.isEmpty()) << code;
    }
    EXPECT_EQ(TypeJapaneseNameOf(VxType::Table), "テーブル");
    EXPECT_EQ(TypeJapaneseNameOf(VxType::Constraint), "制約");
    EXPECT_EQ(TypeJapaneseNameOf(VxType::PackageBody), "パッケージボディ");
    EXPECT_EQ(TypeJapaneseNameOf(VxType::Role), QString());

    // JavaSource is refused at 80000 and offered at 80100, so its threshold lies between those two
    // versions; Role and TablePartition are refused even at 90000.
    const struct
    {
        int code;
        int server;
        bool offered;
    } offers[] = {
        {VxType::Table, 70200, true},      {VxType::JavaSource, 80000, false},
        {VxType::JavaSource, 80100, true}, {VxType::JavaResource, 90000, true},
        {VxType::Type, 70300, false},      {VxType::TypeBody, 80000, true},
        {VxType::Library, 73400, false},   {VxType::Constraint, 70200, true},
        {VxType::Role, 90000, false},      {VxType::TablePartition, 90000, false},
    };
    for (const auto &o : offers)
        EXPECT_EQ(isTypeOffered(o.code, o.server), o.offered) << o.code << " @ " << o.server;

    // Only TypeSeq is cleared, so Sequence is hidden and Synonym keeps its default flag and is
    // shown; Role is reported hidden although no flag was cleared for it.
    Settings settings;
    settings.TypeSeq = false;
    EXPECT_FALSE(isTypeShown(VxType::Sequence, settings));
    EXPECT_TRUE(isTypeShown(VxType::Synonym, settings));
    EXPECT_FALSE(isTypeShown(VxType::Role, settings));
}

TEST(TypeCatalog, WindowKindsOfTypes)
{
    EXPECT_EQ(windowKindOf(VxType::PackageBody), "TfrmSource");
    EXPECT_EQ(windowKindOf(VxType::JavaSource), "TfrmSource");
    EXPECT_EQ(windowKindOf(VxType::JavaClass), "TfrmJavaC");
    EXPECT_EQ(windowKindOf(VxType::TablePartition), "TfrmTable");
    EXPECT_EQ(windowKindOf(VxType::OwnUser), "TfrmUser");
    EXPECT_EQ(windowKindOf(VxType::Job), "TfrmJob");
    EXPECT_EQ(windowKindOf(VxType::Unknown), QString());
}

// Database, Project and every catalog code must each have a non-null icon in a list of ImageCount
// entries. Comparing each 16x16 rendering with all earlier ones catches two types that share one
// image. Slots 0 and 71 stay null, and typeIcon(500), past the list, gives a null icon.
TEST(TypeCatalog, EveryTypeHasAnIconOfItsOwn)
{
    const QList<QIcon> &images = sharedImageList();
    ASSERT_EQ(images.size(), VxType::ImageCount);
    QList<int> codes{VxType::Database, VxType::Project};
    for (const TvxObjectType &t : objectTypeCatalog())
        codes.append(t.code);
    QList<QImage> drawn;
    for (int code : codes) {
        ASSERT_FALSE(images.at(code).isNull()) << code;
        const QImage image = images.at(code).pixmap(16, 16).toImage();
        for (int i = 0; i < drawn.size(); ++i)
            EXPECT_NE(image, drawn.at(i)) << code << " looks like " << codes.at(i);
        drawn.append(image);
    }
    EXPECT_TRUE(images.at(0).isNull());
    EXPECT_TRUE(images.at(71).isNull());
    EXPECT_TRUE(typeIcon(500).isNull());
}
