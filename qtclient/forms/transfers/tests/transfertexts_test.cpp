// The transfers window's words and numbers, as tables.
#include "qtclient/forms/transfers/transfertexts.h"

#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace TransferTexts;

// Unknown statuses are passed through unchanged: "stalled" stays lower case, and "Complete" is
// already the shown form, so it maps to itself.
TEST(TransferTextsTest, StatusesShowTheirTextsAndUnknownOnesStayAsTheyAre)
{
    const struct {
        const char* status;
        const char* shown;
    } cases[] = {
        {"complete", "Complete"},       {"queued", "Queued"},
        {"aborted", "Aborted"},         {"local error", "Local Error"},
        {"downloading", "Downloading"}, {"uploading", "Uploading"},
        {"denied", "Denied"},           {"connecting", "Connecting"},
        {"requesting", "Requesting"},   {"waiting for offset", "Waiting for Offset"},
        {"paused", "Paused"},           {"Complete", "Complete"},
        {"stalled", "stalled"},         {"", ""},
    };
    // The status is streamed after each check so a failure names the case that broke.
    for (const auto& c : cases)
        EXPECT_EQ(StatusDisplayText(QString::fromLatin1(c.status)), QString::fromLatin1(c.shown)) << c.status;
}

// Reasons are matched without regard to case or a trailing full stop. "TOO MANY FILES" and
// "disallowed extension." both reach their table text, while "Go Away" is unknown and is shown
// exactly as received.
TEST(TransferTextsTest, DenialReasonsAreMatchedLowerCasedAndUnknownOnesShowAsReceived)
{
    const struct {
        const char* reason;
        const char* shown;
    } cases[] = {
        {"Banned", "Banned"},
        {"File not shared.", "File not shared"},
        {"file not shared", "File not shared"},
        {"Cancelled", "Cancelled"},
        {"Complete", "Complete"},
        {"Queued", "Queued"},
        {"Pending shutdown.", "Pending shutdown"},
        {"Too many files", "Too many files"},
        {"TOO MANY FILES", "Too many files"},
        {"Too many megabytes", "Too many megabytes"},
        {"File read error.", "File read error"},
        {"Disallowed extension", "Disallowed extension"},
        {"disallowed extension.", "Disallowed extension"},
        {"Go Away", "Go Away"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DenialDisplayText(QString::fromLatin1(c.reason)), QString::fromLatin1(c.shown)) << c.reason;
}

// Several statuses share a setting: downloading, uploading and connecting all use
// transfer_in_progress. Anything not listed, including the empty status, falls back to
// transfer_other.
TEST(TransferTextsTest, EachStatusPicksItsColourSetting)
{
    const struct {
        const char* status;
        const char* setting;
    } cases[] = {
        {"complete", "transfer_complete"},
        {"downloading", "transfer_in_progress"},
        {"uploading", "transfer_in_progress"},
        {"connecting", "transfer_in_progress"},
        {"queued", "transfer_queued"},
        {"denied", "transfer_failed"},
        {"aborted", "transfer_failed"},
        {"local error", "transfer_failed"},
        {"paused", "transfer_paused"},
        {"requesting", "transfer_other"},
        {"waiting for offset", "transfer_other"},
        {"", "transfer_other"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorSettingForStatus(QString::fromLatin1(c.status)), QString::fromLatin1(c.setting)) << c.status;
}

// Each case gives a group's statuses with the expected download and upload summaries. An empty
// expectation means no summary, as for {"complete", "connecting"}, and "paused-never" marks an
// upload summary that this table does not pin down.
TEST(TransferTextsTest, GroupSummariesFollowTheirRules)
{
    const struct {
        std::vector<QString> statuses;
        const char* downloads;
        const char* uploads;
    } cases[] = {
        {{"downloading", "paused"}, "downloading", "paused-never"},
        {{"complete", "paused"}, "paused", ""},
        {{"complete", "complete"}, "complete", "complete"},
        {{"complete", "connecting"}, "", ""},
        {{"complete", "denied"}, "denied", "denied"},
        {{"aborted", "complete"}, "aborted", "aborted"},
        {{"queued", "denied", "paused"}, "queued", "queued"},
        {{"uploading", "complete"}, "", "uploading"},
        {{"local error"}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SummaryDownloadStatus(c.statuses), QString::fromLatin1(c.downloads));
        const QString upload = QString::fromLatin1(c.uploads);
        // For the "paused-never" case only the check below applies. For {"downloading", "paused"}
        // the upload summary is not fixed, only required to differ from "paused".
        if (upload != QLatin1String("paused-never"))
            EXPECT_EQ(SummaryUploadStatus(c.statuses), upload);
        // The upload summary must never be "paused" in any case; downloads can give it, as
        // {"complete", "paused"} shows.
        EXPECT_NE(SummaryUploadStatus(c.statuses), QStringLiteral("paused"));
    }
}

// Each text starts with three blanks, and units above the largest nonzero one are left out. For
// example, 61 seconds gives "   1m:1s", and 25h:1m:1s shows that hours do not roll over into days.
TEST(TransferTextsTest, TimeLeftCountsHoursMinutesAndSecondsAfterThreeBlanks)
{
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, "   0s"},
        {59, "   59s"},
        {60, "   1m:0s"},
        {61, "   1m:1s"},
        {3600, "   1h:0m:0s"},
        {3661, "   1h:1m:1s"},
        {25 * 3600 + 61, "   25h:1m:1s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EtaText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    // A rate of zero or below, or a negative amount left, gives 0 seconds rather than a division;
    // 1000 left at 100 gives 10.
    EXPECT_EQ(SecondsLeft(1000, 0), 0);
    EXPECT_EQ(SecondsLeft(1000, -5), 0);
    EXPECT_EQ(SecondsLeft(1000, 100), 10);
    EXPECT_EQ(SecondsLeft(-10, 100), 0);
}

TEST(TransferTextsTest, ProgressAndSpeedTextsNeverDivideByZero)
{
    // The byte count gets thousands separators, and the percentage is rounded to one decimal, so
    // 12.34 is shown as 12.3.
    EXPECT_EQ(ProgressText(1234567, 12.34), QStringLiteral("1,234,567 (12.3%)"));
    EXPECT_EQ(SpeedText(1536), QStringLiteral("1.5"));
    EXPECT_EQ(SpeedText(0), QStringLiteral("0.0"));
    // The percentage is 0 when the total is zero or negative, whatever is done, and is held at 100
    // when done reaches or passes the total, as with 300 of 200.
    const struct {
        qint64 done;
        qint64 total;
        double percentage;
    } cases[] = {
        {0, 0, 0.0}, {5, 0, 0.0}, {0, -1, 0.0}, {50, 200, 25.0}, {300, 200, 100.0}, {200, 200, 100.0},
    };
    for (const auto& c : cases) {
        const double p = Percentage(c.done, c.total);
        EXPECT_TRUE(std::isfinite(p));
        EXPECT_DOUBLE_EQ(p, c.percentage) << c.done << "/" << c.total;
    }
    // With nothing done, the byte count part is empty, so only the bracketed percentage remains
    // after a leading blank.
    EXPECT_EQ(ProgressText(0, Percentage(0, 0)), QStringLiteral(" (0.0%)"));
}

// A leading "@@" component is dropped only when it is lower case and comes first. Upper case or
// later ones stay, the rest is reversed and joined with "/", and a folder that is only that code
// becomes empty.
TEST(TransferTextsTest, FolderTextsDropALeadingFolderCodeAndListTheLastComponentFirst)
{
    const struct {
        const char* folder;
        const char* shown;
    } cases[] = {
        {"@@abcde\\Music\\Album", "Album/Music"},
        {"@@ABCDE\\Music\\Album", "Album/Music/@@ABCDE"},
        {"Music\\@@abcde\\Album", "Album/@@abcde/Music"},
        {"@@abcde", ""},
        {"Music", "Music"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderDisplayText(QString::fromLatin1(c.folder)), QString::fromLatin1(c.shown)) << c.folder;
}

} // namespace
