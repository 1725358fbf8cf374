// SPDX-License-Identifier: GPL-3.0-or-later
#include "lookup/Registry.h"

#include "FakeRegistry.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

using platform::HKEY_CURRENT_USER;
using platform::internetSettingsKey;
using support::RecordingMessageBoxes;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingMessageBoxes::current().boxes.clear(); }
    void TearDown() override { EXPECT_TRUE(RecordingMessageBoxes::current().boxes.empty()); }

    QVariant read(const QString& name, const QString& typeName)
    {
        return lookup::Registry::GetRegValue(view, RecordingMessageBoxes::current(),
            HKEY_CURRENT_USER, internetSettingsKey(), name, typeName);
    }

    support::FakeRegistry registry;
    platform::RegistryView view { registry };
};

TEST_F(RegistryTest, StringLosesItsTerminatorButOnlyOne)
{
    registry.setString("Terminated", QByteArray("a:3128\0", 7));
    registry.setString("Bare", "a:3128");
    registry.setString("TwoNuls", QByteArray("a\0\0", 3));
    registry.setString("Empty", QByteArray("\0", 1));

    EXPECT_EQ(read("Terminated", "String"), QVariant(QStringLiteral("a:3128")));
    EXPECT_EQ(read("Bare", "String"), QVariant(QStringLiteral("a:3128")));
    EXPECT_EQ(read("TwoNuls", "String").toString(), QString::fromUtf16(u"a\0", 2));
    const QVariant empty = read("Empty", "String");
    EXPECT_EQ(empty.typeId(), QMetaType::QString);
    EXPECT_TRUE(empty.toString().isEmpty());
}

TEST_F(RegistryTest, StringsAreDecodedFromTheSystemCodePage)
{
    registry.setString("Utf8", QByteArray("vekil.\xc3\xb6rnek:8080").append('\0'));
    // "ı" in Windows-1254, not valid UTF-8
    registry.setString("Turkish", QByteArray("vekil.\xfd:8080").append('\0'));
    EXPECT_EQ(read("Utf8", "String").toString(), QStringLiteral("vekil.\u00f6rnek:8080"));
    EXPECT_EQ(read("Turkish", "String").toString(), QStringLiteral("vekil.\u0131:8080"));
}

TEST_F(RegistryTest, DwordIsASigned32BitNumber)
{
    registry.setDword("One", 1);
    registry.setDword("High", 0x80000000u);
    EXPECT_EQ(read("One", "Dword"), QVariant(1));
    const QVariant high = read("High", "Dword");
    EXPECT_EQ(high.typeId(), QMetaType::Int);
    EXPECT_EQ(high.toInt(), -2147483647 - 1);
}

TEST_F(RegistryTest, BinaryIsReadWhole)
{
    registry.setBinary("Long", QByteArray("\x01\x02\x03\x04\x05", 5));
    registry.setBinary("OneByte", QByteArray("\x07", 1));
    registry.setBinary("EndsInNul", QByteArray("\x01\x02\x00", 3));
    registry.setBinary("Nothing", QByteArray());

    EXPECT_EQ(read("Long", "Binary"), QVariant(QByteArray("\x01\x02\x03\x04\x05", 5)));
    EXPECT_EQ(read("OneByte", "Binary"), QVariant(QByteArray("\x07", 1)));
    EXPECT_EQ(read("EndsInNul", "Binary"), QVariant(QByteArray("\x01\x02", 2)));
    const QVariant nothing = read("Nothing", "Binary");
    EXPECT_EQ(nothing.typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(nothing.toByteArray().isEmpty());
}

TEST_F(RegistryTest, WhatCannotBeReadIsEmpty)
{
    registry.setString("Text", QByteArray("x\0", 2));
    registry.setDword("Number", 1);

    struct Case {
        const char* what;
        QString key;
        QString name;
        QString typeName;
    } const cases[] = {
        { "missing value", internetSettingsKey(), "Absent", "String" },
        { "missing key", "Software\\Nowhere", "Text", "String" },
        { "string read as Dword", internetSettingsKey(), "Text", "Dword" },
        { "number read as String", internetSettingsKey(), "Number", "String" },
        { "number read as Binary", internetSettingsKey(), "Number", "Binary" },
        { "type name in other letter case", internetSettingsKey(), "Text", "string" },
        { "unknown type name", internetSettingsKey(), "Text", "Qword" },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(lookup::Registry::GetRegValue(
            view, RecordingMessageBoxes::current(), HKEY_CURRENT_USER, c.key, c.name, c.typeName)
                         .isValid())
            << c.what;
}

TEST_F(RegistryTest, ValueNamesAndKeyPathIgnoreLetterCase)
{
    registry.setDword("ProxyEnable", 1);
    EXPECT_EQ(lookup::Registry::GetRegValue(view, RecordingMessageBoxes::current(),
                  HKEY_CURRENT_USER, internetSettingsKey().toUpper(), "proxyenable", "Dword"),
        QVariant(1));
}

TEST_F(RegistryTest, QueryOnAKeyThatIsNotOpenIsEmpty)
{
    registry.setDword("ProxyEnable", 1);
    EXPECT_FALSE(lookup::Registry::QueryValue(
        view, RecordingMessageBoxes::current(), 0, "ProxyEnable", "Dword")
                     .isValid());
}

TEST_F(RegistryTest, UnexpectedFaultShowsAWarningAndGivesEmpty)
{
    registry.setString("ProxyServer", QByteArray("a:3128\0", 7));
    registry.faulty = "ProxyServer";

    EXPECT_FALSE(read("ProxyServer", "String").isValid());

    auto& boxes = RecordingMessageBoxes::current().boxes;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Access is denied. (QueryValue)"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Error number 5"));
    EXPECT_EQ(boxes[0].icon, platform::BoxIcon::Warning);
    boxes.clear();
}

} // namespace
