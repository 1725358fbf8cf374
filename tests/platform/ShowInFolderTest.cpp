// SPDX-License-Identifier: GPL-3.0-or-later
// Showing a file in its folder: the file manager is asked first, and where it cannot (none on
// the session, or it refuses) the folder is opened instead. The file manager here is a fake;
// its answers come at once or later, as a bus's do.

#include "platform/ShowInFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class FakeFileManager : public platform::FileManagerService {
public:
    void showItems(const QStringList& fileUris, std::function<void(bool)> done) override
    {
        asked.push_back(fileUris);
        if (answer)
            done(*answer);
        else
            pending = std::move(done);
    }

    std::optional<bool> answer; // answers at once; without one, the test answers later
    std::function<void(bool)> pending;
    std::vector<QStringList> asked;
};

TEST(ShowInFolder, FileUrisAreFullyEncoded)
{
    struct Case {
        const char* path;
        const char* uri;
    };
    const Case cases[] = {
        { "/home/a/Videolar\xC4\xB1m/Kedim.mpeg", "file:///home/a/Videolar%C4%B1m/Kedim.mpeg" },
        { "/home/a/V/x y.avi", "file:///home/a/V/x%20y.avi" },
        // A name may hold what an address would read as its query, fragment or an escape.
        { "/home/a/V/a#b?c%d.wmv", "file:///home/a/V/a%23b%3Fc%25d.wmv" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::fileUri(QString::fromUtf8(c.path)), QString::fromLatin1(c.uri));
    }
}

TEST(ShowInFolder, TheFileManagerFirstTheFolderWhereItCannot)
{
    struct Case {
        const char* name;
        bool hasFileManager;
        std::optional<bool> fileManagerAnswer; // none: it answers only later
        bool laterAnswer;
        bool folderOpens;
        bool folderAsked;
        bool shown;
    };
    const Case cases[] = {
        { "the file manager shows it", true, true, false, true, false, true },
        { "the file manager refuses: the folder", true, false, false, true, true, true },
        { "the file manager refuses, the folder does not open", true, false, false, false, true,
            false },
        { "no file manager: the folder at once", false, std::nullopt, false, true, true, true },
        { "the file manager shows it later", true, std::nullopt, true, true, false, true },
        { "the file manager refuses later: the folder then", true, std::nullopt, false, true, true,
            true },
    };
    const QString file = QString::fromUtf8("/home/a/Videolar\xC4\xB1m/Kedim.mpeg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileManager fileManager;
        fileManager.answer = c.fileManagerAnswer;
        std::vector<QString> opened;
        const auto openFolder = [&](const QString& folder) {
            opened.push_back(folder);
            return c.folderOpens;
        };
        std::optional<bool> shown;
        platform::showInFolder(
            c.hasFileManager ? &fileManager : nullptr, openFolder, file, [&](bool result) {
                EXPECT_FALSE(shown.has_value()) << "told twice";
                shown = result;
            });
        if (c.hasFileManager) {
            ASSERT_EQ(fileManager.asked.size(), 1u);
            EXPECT_EQ(fileManager.asked[0],
                QStringList { QStringLiteral("file:///home/a/Videolar%C4%B1m/Kedim.mpeg") });
        }
        if (fileManager.pending) {
            // Nothing is decided while the file manager has not answered.
            EXPECT_FALSE(shown.has_value());
            EXPECT_TRUE(opened.empty());
            fileManager.pending(c.laterAnswer);
        }
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(*shown, c.shown);
        if (c.folderAsked)
            EXPECT_EQ(
                opened, std::vector<QString> { QString::fromUtf8("/home/a/Videolar\xC4\xB1m") });
        else
            EXPECT_TRUE(opened.empty());
    }
}

} // namespace
