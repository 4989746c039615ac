/*
 * Tests the web layer in the order a request runs. First, addresses are built from an origin and a
 * fixed path, and the update and catalogue answers are parsed, turning away answers nested too
 * deep or holding misread numbers. Then come the app and firmware offer decisions with their
 * texts, whether an offer still belongs to the served product, where an installer download may be
 * written, and the body of the device report. Several tests write fields of the shared
 * MidiController instance and restore the saved values at their end, so later tests in the process
 * see the device unchanged.
 */
#include <gtest/gtest.h>

#include "app/AppUpdateOffer.h"
#include "app/DeviceReport.h"
#include "app/FirmwareUpdateOffer.h"
#include "app/FirmwareOfferOwner.h"
#include "app/InstallerDownload.h"
#include "app/WebAnswerParsers.h"
#include "app/WebEndpoints.h"
#include "device/MidiController.h"

//==============================================================================
TEST (WebEndpoints, AddressesJoinOriginAndFixedPath)
{
    // The version list path carries the build's platform key, so the expected address is assembled
    // from that key rather than spelled out.
    EXPECT_EQ (WebEndpoints::getAddress (WebEndpoints::versionList),
               "https://updates.pellion.invalid/api/apps/pellion/" + juce::String (WebEndpoints::platformKey) + "/versions");
    EXPECT_EQ (WebEndpoints::getAddress (WebEndpoints::firmwareCatalogue),
               juce::String ("https://catalogue.pellion.invalid/sv/sv_midi_firmware_v4.json"));
    EXPECT_EQ (WebEndpoints::getAddress (WebEndpoints::deviceReport),
               juce::String ("https://report.pellion.invalid/custom/postPvDevice.php"));

    // An override origin with a trailing slash still gives a single slash before the path.
    EXPECT_EQ (WebEndpoints::getAddress (WebEndpoints::firmwareCatalogue, juce::String ("http://127.0.0.1:8080/")),
               juce::String ("http://127.0.0.1:8080/sv/sv_midi_firmware_v4.json"));
    EXPECT_EQ (WebEndpoints::joinOriginAndPath ("http://a.b//", "//x/y"), juce::String ("http://a.b/x/y"));

    // Something that is not a whole origin leaves the built-in one in place.
    for (auto* unusable : { "", "127.0.0.1:8080", "ftp://host", "http://", "http://host/path", "http://host?q" })
        EXPECT_EQ (WebEndpoints::getAddress (WebEndpoints::deviceReport, juce::String (unusable)),
                   juce::String ("https://report.pellion.invalid/custom/postPvDevice.php")) << unusable;

    juce::PropertySet properties;
    // The "UpdateServer" property overrides only the update server's origin.
    properties.setValue ("UpdateServer", "http://127.0.0.1:9");
    EXPECT_EQ (WebEndpoints::getAddress (WebEndpoints::versionList, &properties),
               "http://127.0.0.1:9/api/apps/pellion/" + juce::String (WebEndpoints::platformKey) + "/versions");
    // The same property set leaves the report address on its built-in origin, because
    // "UpdateServer" does not apply to it.
    EXPECT_EQ (WebEndpoints::getAddress (WebEndpoints::deviceReport, &properties),
               juce::String ("https://report.pellion.invalid/custom/postPvDevice.php"));
}

TEST (WebEndpoints, VersionListIsThatOfTheRunningPlatform)
{
    // Two entries for the same app: the Linux one is older (8.7) than the Windows one (8.9). The
    // newer entry therefore must not win on a build for another platform.
    const juce::String entries ("{\"items\":["
        "{\"app\":\"pellion\",\"platform\":\"linux\",\"version\":\"8.7\",\"url\":\"https://h/pellion-8.7.deb\",\"date\":\"d\"},"
        "{\"app\":\"pellion\",\"platform\":\"windows\",\"version\":\"8.9\",\"url\":\"https://h/setup-8.9.exe\",\"date\":\"d\"}]}");
    const juce::String windowsOnly ("{\"items\":["
        "{\"app\":\"pellion\",\"platform\":\"windows\",\"version\":\"8.9\",\"url\":\"https://h/setup-8.9.exe\",\"date\":\"d\"}]}");

   #if JUCE_LINUX
    EXPECT_EQ (juce::String (WebEndpoints::versionListPath), "/api/apps/pellion/linux/versions");
    EXPECT_EQ (juce::String (WebEndpoints::platformName), "Linux");

    // The newer installer for another platform is never offered.
    const auto offered = WebAnswerParsers::parseVersionList (entries);
    EXPECT_TRUE (offered.valid);
    EXPECT_EQ (offered.platform, "linux");
    EXPECT_EQ (offered.version, "8.7");
    EXPECT_EQ (offered.url, "https://h/pellion-8.7.deb");
    // A list holding only another platform's entry gives no valid record at all.
    EXPECT_FALSE (WebAnswerParsers::parseVersionList (windowsOnly).valid);
   #elif JUCE_WINDOWS
    EXPECT_EQ (juce::String (WebEndpoints::versionListPath), "/api/apps/pellion/windows/versions");
    // On Windows the same list gives the newer 8.9 entry.
    EXPECT_EQ (WebAnswerParsers::parseVersionList (entries).version, "8.9");
   #endif

    // The path and the accepted entries are always of the same platform.
    EXPECT_EQ (juce::String (WebEndpoints::versionListPath),
               "/api/apps/pellion/" + juce::String (WebEndpoints::platformKey) + "/versions");
}

TEST (WebEndpoints, CatalogueProductIdPerProductCode)
{
    // Index code - 1 holds the expected id, so codes 1 to 12 map in this order.
    const char* expected[] = { "dorvinbc", "calderpro", "gavrelpro", "jorvekpro", "lissarpro", "norrimpro",
                               "ramselprofordorvinbc", "ramselproforcalderpro", "ramselproforgavrelpro",
                               "tovaneproforjorvekpro", "tovaneproforlissarpro", "tovaneprofornorrimpro" };

    for (int code = 1; code <= 12; ++code)
        EXPECT_EQ (WebEndpoints::getCatalogueProductId (code), juce::String (expected[code - 1])) << code;

    // Codes outside 1 to 12, including negative ones and 255, have no id.
    for (int code : { 0, 13, 255, -1 })
        EXPECT_TRUE (WebEndpoints::getCatalogueProductId (code).isEmpty()) << code;
}

TEST (WebEndpoints, VersionValueIsTheLeadingDecimalNumber)
{
    // The value is the leading decimal number after blanks, with its sign. Reading stops at the
    // first character that cannot continue it: "-1.5beta" gives -1.5, and "v8.7" gives 0.
    EXPECT_FLOAT_EQ (WebEndpoints::getVersionValue ("8.7"), 8.7f);
    EXPECT_FLOAT_EQ (WebEndpoints::getVersionValue ("  -1.5beta"), -1.5f);
    EXPECT_FLOAT_EQ (WebEndpoints::getVersionValue ("v8.7"), 0.0f);
    EXPECT_FLOAT_EQ (WebEndpoints::getVersionValue ("1e1111111111"), 1.0f) << "no exponent is read";
    // "8.10" reads as 8.1, so it ranks below "8.9": versions compare as decimals, not part by
    // part.
    EXPECT_LT (WebEndpoints::getVersionValue ("8.10"), WebEndpoints::getVersionValue ("8.9"));
}

//==============================================================================
struct ParserCase
{
    // Shown by PrintTo as the parameter's name in gtest output.
    const char* name;
    const char* json;
    const char* version;
    const char* url;
    const char* date;
    const char* changelog; // lines joined by '|'
    // The record's expected validity; the text fields are checked whatever it is.
    bool valid;
};

// gtest calls this to print a parameter, so failures name the case instead of dumping its bytes.
static void PrintTo (const ParserCase& c, std::ostream* os) { *os << c.name; }

class WebVersionListParser : public ::testing::TestWithParam<ParserCase> {};

TEST_P (WebVersionListParser, ReadsTheNewestMatchingEntry)
{
    const auto& c = GetParam();
    // The platform is passed as "windows", so every row gives the same result on every build.
    const auto info = WebAnswerParsers::parseVersionList (c.json, "windows");

    EXPECT_EQ (info.version, juce::String (c.version));
    EXPECT_EQ (info.url, juce::String (c.url));
    EXPECT_EQ (info.date, juce::String (c.date));
    // Empty change-log lines are dropped: ["a", "", "b"] joins as "a|b".
    EXPECT_EQ (info.changelog.joinIntoString ("|"), juce::String (c.changelog));
    EXPECT_EQ (info.valid, c.valid);

    // App and platform are compared only for valid records; the invalid rows may leave them partly
    // filled.
    if (c.valid)
    {
        EXPECT_EQ (info.app, juce::String ("pellion"));
        EXPECT_EQ (info.platform, juce::String ("windows"));
    }
}

// Adds the app and platform keys of a matching Windows entry in front of the given fields, by
// string literal concatenation.
#define ENTRY(fields) "{\"app\":\"pellion\",\"platform\":\"windows\"," fields "}"

// The parser walks the entries in order. An entry whose version value is at least that of the last
// one taken replaces version and date, and equal versions go to the later entry. A url or a
// changelogs key in any matching entry is applied even without a version. A value below 0 is never
// taken, while a non-number reads as 0 and is. Validity needs a date and an app key in some taken
// entry.
INSTANTIATE_TEST_SUITE_P (Web, WebVersionListParser, ::testing::Values (
    ParserCase { "single", "{\"items\":[" ENTRY ("\"version\":\"8.7\",\"url\":\"https://h/s.exe\",\"date\":\"2024-01-01\",\"changelogs\":[\"a\",\"\",\"b\"]") "]}",
                 "8.7", "https://h/s.exe", "2024-01-01", "a|b", true },
    ParserCase { "equal versions: the later entry wins",
                 "{\"items\":[" ENTRY ("\"version\":\"8.7\",\"url\":\"u1\",\"date\":\"d1\",\"changelogs\":[\"one\"]") ","
                                 ENTRY ("\"version\":\"8.7\",\"url\":\"u2\",\"date\":\"d2\",\"changelogs\":[\"two\"]") "]}",
                 "8.7", "u2", "d2", "two", true },
    ParserCase { "older entry skipped, a later entry without version still sets the url",
                 "{\"items\":[" ENTRY ("\"version\":\"9.0\",\"url\":\"u9\",\"date\":\"d9\"") ","
                                 ENTRY ("\"version\":\"8.9\",\"url\":\"u8\",\"date\":\"d8\"") ","
                                 ENTRY ("\"url\":\"u-late\"") "]}",
                 "9.0", "u-late", "d9", "", true },
    ParserCase { "8.10 is older than 8.9",
                 "{\"items\":[" ENTRY ("\"version\":\"8.9\",\"date\":\"d\"") "," ENTRY ("\"version\":\"8.10\",\"date\":\"x\"") "]}",
                 "8.9", "", "d", "", true },
    ParserCase { "negative version skipped, a non-number counts as 0 and is taken",
                 "{\"items\":[" ENTRY ("\"version\":\"-1\",\"url\":\"neg\",\"date\":\"dn\"") ","
                                 ENTRY ("\"version\":\"beta\",\"url\":\"txt\",\"date\":\"dt\"") "]}",
                 "beta", "txt", "dt", "", true },
    ParserCase { "another app or platform contributes nothing; an entry without them is taken",
                 "{\"items\":[{\"app\":\"other\",\"version\":\"9.9\",\"url\":\"x\",\"date\":\"x\"},"
                 "{\"app\":\"pellion\",\"platform\":\"mac\",\"version\":\"9.8\",\"url\":\"y\",\"date\":\"y\"},"
                 "{\"app\":\"pellion\",\"platform\":\"windows\"},{\"version\":\"8.7\",\"url\":\"z\",\"date\":\"dz\"}]}",
                 "8.7", "z", "dz", "", true },
    ParserCase { "numbers are taken as text",
                 "{\"items\":[" ENTRY ("\"version\":8.7,\"url\":\"u\",\"date\":20240101,\"changelogs\":[1,\"\",\"x\"]") "]}",
                 "8.7", "u", "20240101", "1|x", true },
    ParserCase { "changelogs that is not an array replaces the lines with none",
                 "{\"items\":[" ENTRY ("\"version\":\"8.7\",\"date\":\"d\",\"changelogs\":[\"a\"]") ","
                                 ENTRY ("\"changelogs\":\"text\"") "]}",
                 "8.7", "", "d", "", true },
    ParserCase { "no date: not valid", "{\"items\":[" ENTRY ("\"version\":\"8.7\",\"url\":\"u\"") "]}",
                 "8.7", "u", "", "", false },
    ParserCase { "no app key anywhere: not valid", "{\"items\":[{\"platform\":\"windows\",\"version\":\"8.7\",\"date\":\"d\"}]}",
                 "8.7", "", "d", "", false },
    ParserCase { "items is not an array", "{\"items\":{\"version\":\"8.7\"}, \"padding\":\"...........................\"}",
                 "", "", "", "", false },
    ParserCase { "not JSON", "<html><body>Service temporarily unavailable, please retry</body></html>",
                 "", "", "", "", false },
    ParserCase { "entries that are not objects are passed over",
                 "{\"items\":[42,\"x\",null," ENTRY ("\"version\":\"8.7\",\"date\":\"d\"") "]}",
                 "8.7", "", "d", "", true }
));

//==============================================================================
class WebCatalogueParser : public ::testing::TestWithParam<ParserCase> {};

TEST_P (WebCatalogueParser, ReadsTheLastEntryOfTheProduct)
{
    const auto& c = GetParam();
    // The product id is fixed here, so the "lissarpro" rows and change logs test that other
    // products are passed over.
    const auto info = WebAnswerParsers::parseFirmwareCatalogue (c.json, "jorvekpro");

    EXPECT_EQ (info.version, juce::String (c.version));
    EXPECT_EQ (info.url, juce::String (c.url));
    EXPECT_EQ (info.date, juce::String (c.date));
    EXPECT_EQ (info.changelog.joinIntoString ("|"), juce::String (c.changelog));
    EXPECT_EQ (info.valid, c.valid);

    // The product is compared only for valid records.
    if (c.valid)
        EXPECT_EQ (info.product, juce::String ("jorvekpro"));
}

#define FW_URL "https://h/fw.hex"
// Change logs are keyed by product, then version, then "default". The lissarpro branch checks that
// the look-up uses the record's product.
#define CHANGELOGS ",\"changelogs\":{\"jorvekpro\":{\"4.5\":{\"default\":[\"fix 4.5\",\"\"]},\"4.6\":{\"default\":[\"fix 4.6\"]}}," \
                   "\"lissarpro\":{\"4.5\":{\"default\":[\"other\"]}}}"

INSTANTIATE_TEST_SUITE_P (Web, WebCatalogueParser, ::testing::Values (
    ParserCase { "last entry wins, not the highest version",
                 "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"4.6\",\"url\":\"https://h/46.hex\",\"date\":\"d46\"},"
                 "{\"product\":\"jorvekpro\",\"version\":\"4.5\",\"url\":\"https://h/45.hex\",\"date\":\"d45\"}]" CHANGELOGS "}",
                 "4.5", "https://h/45.hex", "d45", "fix 4.5", true },
    ParserCase { "another product is skipped; an entry without product is taken",
                 "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"4.5\",\"url\":\"https://h/45.hex\",\"date\":\"d45\"},"
                 "{\"product\":\"lissarpro\",\"version\":\"9.9\",\"url\":\"https://h/99.hex\",\"date\":\"d99\"},"
                 "{\"version\":\"4.6\",\"url\":\"https://h/46.hex\"}]" CHANGELOGS "}",
                 "4.6", "https://h/46.hex", "d45", "fix 4.6", true },
    ParserCase { "negative version skipped; a non-number counts as 0 and is taken",
                 "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"4.5\",\"url\":\"" FW_URL "\",\"date\":\"d\"},"
                 "{\"product\":\"jorvekpro\",\"version\":\"-2\",\"url\":\"https://h/neg.hex\"},"
                 "{\"product\":\"jorvekpro\",\"version\":\"next\"}]}",
                 "next", FW_URL, "d", "", true },
    ParserCase { "a short url makes the record not valid",
                 "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"4.5\",\"url\":\"http://h/x\",\"date\":\"d\"}]}",
                 "4.5", "http://h/x", "d", "", false },
    ParserCase { "numbers are taken as text, also for the change-log look-up",
                 "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":4.6,\"url\":\"" FW_URL "\",\"date\":20240101}]" CHANGELOGS "}",
                 "4.6", FW_URL, "20240101", "fix 4.6", true },
    ParserCase { "change log missing at any level gives none",
                 "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"4.7\",\"url\":\"" FW_URL "\",\"date\":\"d\"}]" CHANGELOGS "}",
                 "4.7", FW_URL, "d", "", true },
    ParserCase { "no product key at all: not valid",
                 "{\"versions\":[{\"version\":\"4.5\",\"url\":\"" FW_URL "\",\"date\":\"d\"}]}",
                 "4.5", FW_URL, "d", "", false },
    ParserCase { "no date: not valid",
                 "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"4.5\",\"url\":\"" FW_URL "\"}]}",
                 "4.5", FW_URL, "", "", false },
    ParserCase { "versions is not an array", "{\"versions\":\"4.5\",\"changelogs\":{},\"padding\":\"................\"}",
                 "", "", "", "", false },
    ParserCase { "not JSON", "Not found: the requested catalogue does not exist on this server",
                 "", "", "", "", false }
));

// Both answers in one text, so that each row reads both parsers: the catalogue entry of the
// Jorvek's host core and the version list entry of this platform, beside a padding value.
static juce::String bothAnswersWith (const juce::String& padding)
{
    // The answer alone nests three levels (object, array, entry), and the padding sits one level
    // below the root. nestedArrays (31) as padding therefore gives 1 + 31 = 32.
    return "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"4.6\",\"url\":\"https://h/fw.hex\",\"date\":\"d\"}],"
           "\"items\":[{\"app\":\"pellion\",\"platform\":\"" + juce::String (WebEndpoints::platformKey)
           + "\",\"version\":\"8.7\",\"url\":\"https://h/s.exe\",\"date\":\"d\"}],\"pad\":" + padding + "}";
}

static juce::String nestedArrays (int levels)
{
    // Gives a closed nesting exactly levels deep: 3 gives "[[[]]]".
    return juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels);
}

TEST (WebAnswerParsers, DeepNestingOrHugeNumbersAreNoAnswer)
{
    struct Case { const char* name; juce::String text; int depth; bool valid; };

    // The depth column is what getNestingDepth reports, counted even for text that never closes.
    // 32 levels are accepted and 33 refused. Brackets inside double- or single-quoted strings,
    // including after an escaped quote, do not count. The "'' quote" row reaches 100002: the root,
    // the padding array, and 100000 nested arrays.
    const Case cases[] = {
        { "100,000 [",                 juce::String::repeatedString ("[", 100000),         100000, false },
        { "{\"a\": 100,000 times",      juce::String::repeatedString ("{\"a\":", 100000),   100000, false },
        { "closed nesting of 40000",   nestedArrays (40000),                               40000,  false },
        { "answer with 33 levels",     bothAnswersWith (nestedArrays (32)),                33,     false },
        { "answer with 32 levels",     bothAnswersWith (nestedArrays (31)),                32,     true },
        { "brackets in strings",       bothAnswersWith ("\"" + juce::String::repeatedString ("[{", 5000) + "\\\"]\""), 3, true },
        // The reader takes a single-quoted value for a string too: a double quote in it opens no
        // string, so the arrays after it are counted, and brackets inside it are not.
        { "arrays after a quote in ''", bothAnswersWith ("['\"', " + nestedArrays (100000) + "]"), 100002, false },
        { "brackets in '' strings",    bothAnswersWith ("['" + juce::String::repeatedString ("[{\"", 5000) + "']"), 3, true },
        { "plain answer",              bothAnswersWith ("0"),                              3,      true },
        // Numbers whose digits would overflow the framework's 64-bit gathering reach it as the
        // text of their value: the answer around them is taken.
        { "number of 19 digits",       bothAnswersWith ("4444444444444444444"),            3,      true },
        { "number of 18 digits",       bothAnswersWith ("-444444444444444444.5e3"),        3,      true },
        { "long digits in a string",   bothAnswersWith ("\"" + juce::String::repeatedString ("9", 400) + "\""), 3, true },
        // An exponent is gathered in an int, which ten digits overflow: one of more than four digits
        // reaches it as text too, or as null where no finite double holds the number.
        { "exponent of 12 digits",     bothAnswersWith ("55555E555555000000"),             3,      true },
        { "signed exponent of 5",      bothAnswersWith ("1.5e-12345"),                     3,      true },
        { "exponent of 4 digits",      bothAnswersWith ("2.5E+1234"),                      3,      true },
        { "exponent after a point",    bothAnswersWith ("5555555.E555554999999"),          3,      true },
        { "letters e after a word",    bothAnswersWith ("\"e12345678901\""),              3,      true },
        // A '-' that no digit follows would make the framework's reader take the text's end for one.
        { "minus at the end",          "[1,-",                                             1,      false },
        { "minus before a letter",     bothAnswersWith ("[- x]"),                          3,      false },
        { "minus, blanks and a digit", bothAnswersWith ("[- 2, \"-\"]"),                  3,      true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Depth is computed on the raw text, before any parser runs.
        EXPECT_EQ (WebAnswerParsers::getNestingDepth (c.text), c.depth);

        // Each row holds both answers, so the two parsers must agree on whether the text can be
        // read at all.
        const auto firmware = WebAnswerParsers::parseFirmwareCatalogue (c.text, "jorvekpro");
        const auto application = WebAnswerParsers::parseVersionList (c.text);
        EXPECT_EQ (firmware.valid, c.valid);
        EXPECT_EQ (application.valid, c.valid);

        // A refused answer fills no field, so no half-read record can reach the offer logic.
        if (! c.valid)
        {
            EXPECT_TRUE (firmware.version.isEmpty() && firmware.url.isEmpty());
            EXPECT_TRUE (application.version.isEmpty() && application.url.isEmpty());
        }
    }
}

TEST (WebCatalogueParser, ProductCodeWithoutIdGivesAnEmptyRecord)
{
    // The entry has no product key, and entries without one are otherwise taken.
    const juce::String json ("{\"versions\":[{\"version\":\"4.5\",\"url\":\"" FW_URL "\",\"date\":\"d\"}]}");

    // Codes 13 and 255 have empty ids, as the product id test shows. An empty id must match
    // nothing, not every entry without a product key.
    for (auto id : { WebEndpoints::getCatalogueProductId (13), WebEndpoints::getCatalogueProductId (255) })
    {
        const auto info = WebAnswerParsers::parseFirmwareCatalogue (json, id);
        EXPECT_FALSE (info.valid);
        EXPECT_TRUE (info.version.isEmpty() && info.url.isEmpty() && info.date.isEmpty());
    }
}

//==============================================================================
static AppVersionInfo validAppInfo (const juce::String& version, juce::StringArray changelog = {})
{
    // Fills every field the offer logic reads and marks the record valid, so only the version
    // decides.
    AppVersionInfo info;
    info.version = version;
    info.date = "2024-05-01";
    info.url = "https://h/setup.exe";
    info.app = "pellion";
    info.platform = "windows";
    info.changelog = changelog;
    info.valid = true;
    return info;
}

TEST (WebAppUpdateOffer, DecisionAgainstRunning86)
{
    struct Case { const char* offered; bool beta; bool offer; };

    // Against running 8.6, both sides use a 0.05 margin computed in float. A running version above
    // offered + 0.05 marks the app as beta (8.5, 8.55). An offered version above running + 0.05 is
    // offered (8.66, 8.7). Anything between does neither.
    const Case cases[] = {
        { "8.5",  true,  false },
        { "8.55", true,  false }, // 8.6f > 8.55f + 0.05 once both are floats
        { "8.6",  false, false },
        { "8.62", false, false },
        { "8.65", false, false }, // 8.65f < 8.6f + 0.05
        { "8.66", false, true },
        { "8.7",  false, true },
    };

    for (auto& c : cases)
    {
        const auto decision = AppUpdateOffer::decide (validAppInfo (c.offered), "8.6");
        EXPECT_EQ (decision.markAsBeta, c.beta) << c.offered;
        EXPECT_EQ (decision.offer, c.offer) << c.offered;
    }

    auto invalid = validAppInfo ("9.9");
    invalid.valid = false;
    // A record that is not valid gives neither a beta mark nor an offer, even for a far newer
    // version.
    const auto none = AppUpdateOffer::decide (invalid, "8.6");
    EXPECT_FALSE (none.markAsBeta || none.offer);
}

TEST (WebAppUpdateOffer, MessageTextsWithAndWithoutChangeLog)
{
    EXPECT_EQ (AppUpdateOffer::decide (validAppInfo ("8.7"), "8.6").message,
               juce::String ("A new application is available (Version 8.7), would you like to update your app "
                             "(current version is V8.6) ?"));

    // With a change log, the message gains a blank line, a "Changes log:" header, and one "- "
    // line per entry, each ending in a newline.
    EXPECT_EQ (AppUpdateOffer::decide (validAppInfo ("8.7", { "First fix", "Second fix" }), "8.6").message,
               juce::String ("A new application is available (Version 8.7), would you like to update your app "
                             "(current version is V8.6) ?\n\nChanges log:\n\n- First fix\n- Second fix\n"));

    // The version text is inserted as it is, never read as a format.
    EXPECT_EQ (AppUpdateOffer::decide (validAppInfo ("9.0 %s%n"), "8.6").message,
               juce::String ("A new application is available (Version 9.0 %s%n), would you like to update your app "
                             "(current version is V8.6) ?"));

    EXPECT_EQ (juce::String (AppUpdateOffer::title), juce::String ("New application version available"));
    EXPECT_EQ (juce::String (AppUpdateOffer::acceptButton), juce::String ("Yes, download new version"));
}

//==============================================================================
static FirmwareVersionInfo validFirmware (const juce::String& version, juce::StringArray changelog = {})
{
    // Like validAppInfo, a valid record whose version alone varies.
    FirmwareVersionInfo info;
    info.version = version;
    info.date = "2024-05-01";
    info.url = "https://h/fw.hex";
    info.product = "jorvekpro";
    info.changelog = changelog;
    info.valid = true;
    return info;
}

static FirmwareUpdateOffer::DeviceState runningState (int productCode, int deviceMode = 1)
{
    FirmwareUpdateOffer::DeviceState state;
    state.productCode = productCode;
    // Mode 1 is the usual running mode; the bootloader tests pass 0.
    state.deviceMode = deviceMode;
    state.runningVersion = MidiController::firmwareVersionFromDigits (4, 5); // 4.505
    return state;
}

TEST (WebFirmwareUpdateOffer, DecisionAgainstRunning4505)
{
    struct Case { const char* offered; bool beta; bool offer; };
    // Against running 4.505, the 4.5 row is inside the margin on both sides, so it is neither beta
    // nor offered.
    const Case cases[] = { { "4.45", true, false }, { "4.5", false, false }, { "4.51", false, true } };

    // Code 10 is the only one whose decision targets the device core's beta flag; code 4 targets
    // the host core's.
    for (int code : { 4, 10 })
    {
        for (auto& c : cases)
        {
            const auto decision = FirmwareUpdateOffer::decide (validFirmware (c.offered), runningState (code));
            EXPECT_EQ (decision.setDeviceCoreBeta, code == 10) << c.offered;
            EXPECT_EQ (decision.betaFlag, c.beta) << c.offered;
            EXPECT_EQ (decision.offer, c.offer) << c.offered;
            // Without an offer, only a device core in application mode moves on to the host core.
            EXPECT_EQ (decision.switchToHostCore, ! c.offer && code == 10) << c.offered;
        }
    }
}

TEST (WebFirmwareUpdateOffer, OfferTextsPerCore)
{
    const auto host = FirmwareUpdateOffer::decide (validFirmware ("4.6", { "Faster", "Safer" }),
                                                   runningState (4));
    // Code 4 is named the host core in title and message, and code 10 the device core. The running
    // 4.505 is shown as "V4.5".
    EXPECT_EQ (host.title, juce::String ("New firmware available (Host core)"));
    EXPECT_EQ (host.message, juce::String ("A new firmware is available (Version 4.6) for the connected product (Host core)\n"
                                           "Would you like to upgrade your product (current firmware is V4.5) ?"
                                           "\n\nChanges log:\n\n- Faster\n- Safer\n"));

    const auto device = FirmwareUpdateOffer::decide (validFirmware ("4.6"), runningState (10));
    EXPECT_EQ (device.title, juce::String ("New firmware available (Device core)"));
    EXPECT_EQ (device.message, juce::String ("A new firmware is available (Version 4.6) for the connected product (Device core)\n"
                                             "Would you like to upgrade your product (current firmware is V4.5) ?"));
}

TEST (WebFirmwareUpdateOffer, BootloaderAlwaysOffersWithItsOwnTexts)
{
    auto state = runningState (4, 0);
    // In bootloader mode the offer is made whatever the version, here 1.0, below running. The
    // texts are fixed, and the change log is not shown.
    const auto decision = FirmwareUpdateOffer::decide (validFirmware ("1.0", { "ignored" }), state);

    EXPECT_TRUE (decision.offer);
    EXPECT_EQ (decision.title, juce::String ("Firmware available (Host core)"));
    EXPECT_EQ (decision.message, juce::String ("Your product is in bootloader mode, would you like to upgrade it ?"));
    EXPECT_FALSE (decision.switchToHostCore);
    // Declining moves to the host core only for code 10 in mode 1. In the bootloader, or for code
    // 4, nothing switches.
    EXPECT_FALSE (FirmwareUpdateOffer::switchesToHostCoreOnDecline (10, 0));
    EXPECT_TRUE (FirmwareUpdateOffer::switchesToHostCoreOnDecline (10, 1));
    EXPECT_FALSE (FirmwareUpdateOffer::switchesToHostCoreOnDecline (4, 1));
}

TEST (WebFirmwareUpdateOffer, RestoreOffersAnOlderFirmwareOnlyForABetaCore)
{
    auto state = runningState (4);
    // A restore asks to offer the catalogue's version even when it is not newer, but only while
    // some core is flagged beta.
    state.restoreRequested = true;

    // 4.45 marks the host core beta in the same step, so the restore offers it.
    const auto restore = FirmwareUpdateOffer::decide (validFirmware ("4.45"), state);
    EXPECT_TRUE (restore.betaFlag);
    EXPECT_TRUE (restore.offer);

    // 4.5 is no beta: nothing to restore.
    EXPECT_FALSE (FirmwareUpdateOffer::decide (validFirmware ("4.5"), state).offer);

    // The other core's flag counts as well.
    state.deviceFirmwareBeta = true;
    // With the device core flagged beta, even the equal 4.5 is offered for restore.
    EXPECT_TRUE (FirmwareUpdateOffer::decide (validFirmware ("4.5"), state).offer);
}

TEST (WebFirmwareUpdateOffer, NoValidEntryClearsTheConnectedCoresFlagOnly)
{
    auto* device = MidiController::getInstance();
    ASSERT_NE (device, nullptr);
    // The shared instance's flags are saved here and restored at the end, so other tests in the
    // process see them unchanged.
    const auto savedDevice = device->deviceFirmwareBeta, savedHost = device->hostFirmwareBeta;

    device->deviceFirmwareBeta = 1;
    device->hostFirmwareBeta = 1;

    auto state = runningState (productNone);
    // A default record is not valid, so nothing is offered and nothing switches.
    const auto decision = FirmwareUpdateOffer::decide (FirmwareVersionInfo(), state);
    EXPECT_FALSE (decision.offer);
    EXPECT_FALSE (decision.switchToHostCore);
    // Applying the decision clears the host core's flag and leaves the device core's flag set.
    decision.applyBetaFlag (*device);
    EXPECT_EQ (device->hostFirmwareBeta, 0);
    EXPECT_EQ (device->deviceFirmwareBeta, 1);

    device->deviceFirmwareBeta = savedDevice;
    device->hostFirmwareBeta = savedHost;
}

//==============================================================================
// The product an offer belongs to: the offer applies only while the same product, core and mode
// are served and no upgrade restarts or programs it.

TEST (WebFirmwareOfferOwner, AppliesOnlyToTheSameProductCoreAndModeWhileNoUpgradeRuns)
{
    auto* device = MidiController::getInstance();
    ASSERT_NE (device, nullptr);

    // Every field the lambda writes is saved first and restored at the end of the test.
    const auto savedCode = device->productCode;
    const auto savedMode = device->deviceMode;
    const auto savedSerial = device->serialText;
    const auto savedUpgrade = device->upgradeInProgress;

    auto serve = [device] (int code, int mode, const char* serial, int upgrade)
    {
        device->productCode = code;
        device->deviceMode = mode;
        device->serialText = serial;
        device->upgradeInProgress = (juce::uint8) upgrade;
    };

    struct Case { const char* what; int code, mode; const char* serial; int upgrade; bool applies; };

    for (const auto& c : { Case { "the same",                  productJorvek,       1, "S1", 0, true },
                           Case { "another serial",            productJorvek,       1, "S2", 0, false },
                           Case { "another product",           productCalder,       1, "S1", 0, false },
                           Case { "its device core",           productJorvekDevice, 1, "S1", 0, false },
                           Case { "its bootloader",            productJorvek,       0, "S1", 0, false },
                           Case { "restarting for an upgrade", productJorvek,       1, "S1", 1, false },
                           Case { "none",                      productNone,       255, "",   0, false } })
    {
        // The owner is always taken from the same Jorvek in mode 1 with serial S1. Only then is
        // the device changed to the row's state, so each row tests one difference.
        serve (productJorvek, 1, "S1", 0);
        const auto owner = FirmwareOfferOwner::of (*device);
        serve (c.code, c.mode, c.serial, c.upgrade);
        // Any change of serial, product code, mode, or a running upgrade makes the offer no longer
        // apply. The "none" row also covers a product that stopped answering.
        EXPECT_EQ (owner.isServedBy (*device), c.applies) << c.what;
    }

    // An offer made while no product answered belongs to none, and never applies.
    serve (productNone, 255, "", 0);
    // Even while the device still answers as none, an owner taken from that state does not apply.
    const auto nobody = FirmwareOfferOwner::of (*device);
    EXPECT_FALSE (nobody.isServedBy (*device));

    // A bootloader's offer applies to that bootloader.
    serve (productJorvek, 0, "S1", 0);
    // Mode 0 is kept with the owner, so a bootloader offer applies while the same bootloader is
    // served.
    EXPECT_TRUE (FirmwareOfferOwner::of (*device).isServedBy (*device));

    device->productCode = savedCode;
    device->deviceMode = savedMode;
    device->serialText = savedSerial;
    device->upgradeInProgress = savedUpgrade;
}

//==============================================================================
TEST (WebInstallerFileName, UntrustedNamesAreRefusedOrMadeLegal)
{
    struct Case { const char* url; const char* name; };

    // The name is the last path segment, cut at the first '?' or '#' that comes first. Characters
    // such as <, >, | and * are removed first: "a<b>|c*.exe" gives "abc.exe", and "<.profile"
    // gives ".profile", which is then refused as hidden. Empty, "." and ".." names are refused, as
    // are names with a backslash, a colon or a control character. Percent escapes are never
    // decoded: "a..%2F..%2Fevil.exe" stays as it is.
    const Case cases[] = {
        { "https://h/dl/setup-8.7.exe?token=a/b#part", "setup-8.7.exe" },
        { "https://h/dl/setup-8.7.exe#frag?x", "setup-8.7.exe" },
        { "https://h/dl/", "" },
        { "https://h/dl/..", "" },
        { "https://h/dl/.", "" },
        { "https://h/dl/..\\..\\evil.exe", "" },
        { "https://h/dl/c:evil.exe", "" },
        { "https://h/dl/evil\x01.exe", "" },
        { "https://h/dl/evil\x7f.exe", "" },
        { "https://h/dl/..%2F..%2Fevil.exe", "" },
        { "https://h/dl/a..%2F..%2Fevil.exe", "a..%2F..%2Fevil.exe" },
        { "https://h/dl/a<b>|c*.exe", "abc.exe" },
        { "https://h/dl/<>", "" },
        { "https://h/dl/setup 8.7.exe", "setup 8.7.exe" },
        // Hidden names, which where the desktop is the home folder would replace the user's own files.
        { "https://h/dl/.bashrc", "" },
        { "https://h/dl/.profile", "" },
        { "https://h/dl/.setup.exe?x=1", "" },
        { "https://h/dl/<.profile", "" },
        { "https://h/dl/setup.exe.", "setup.exe." },
    };

    for (auto& c : cases)
        EXPECT_EQ (InstallerDownload::getSafeFileName (c.url), juce::String (c.name)) << c.url;
}

TEST (WebInstallerFileName, TargetStaysInTheDesktopAndReplacesOnlyRegularFiles)
{
    // The temporary path serves as a fake home folder with a Desktop folder below it.
    juce::TemporaryFile folder;
    const auto home = folder.getFile();
    const auto desktop = home.getChildFile ("Desktop");
    ASSERT_TRUE (desktop.createDirectory());
    const auto chooseTarget = [&home] (const juce::String& url, const juce::File& desktopFolder)
    {
        return InstallerDownload::chooseTarget (url, desktopFolder, home);
    };

    EXPECT_EQ (chooseTarget ("https://h/setup.exe", desktop), desktop.getChildFile ("setup.exe"));
    // An escaped slash in the url cannot lead out of the desktop folder.
    EXPECT_EQ (chooseTarget ("https://h/a%2F..%2Fsetup.exe", desktop).getParentDirectory(), desktop);

    ASSERT_TRUE (desktop.getChildFile ("old.exe").replaceWithText ("old"));
    // An existing regular file of that name is returned as the target, to be replaced.
    EXPECT_EQ (chooseTarget ("https://h/old.exe", desktop), desktop.getChildFile ("old.exe"));

    ASSERT_TRUE (desktop.getChildFile ("folder.exe").createDirectory());
    // A folder, a symbolic link, a missing desktop folder or a refused name all give an empty
    // File, which means nothing may be written.
    EXPECT_EQ (chooseTarget ("https://h/folder.exe", desktop), juce::File());

    ASSERT_TRUE (desktop.getChildFile ("old.exe").createSymbolicLink (desktop.getChildFile ("link.exe"), true));
    EXPECT_EQ (chooseTarget ("https://h/link.exe", desktop), juce::File());

    EXPECT_EQ (chooseTarget ("https://h/setup.exe", desktop.getChildFile ("missing")), juce::File());
    EXPECT_EQ (chooseTarget ("https://h/dl/", desktop), juce::File());

    // A desktop folder that is the home folder takes no download, whatever its name.
    EXPECT_EQ (chooseTarget ("https://h/setup.exe", home), juce::File());
    EXPECT_EQ (chooseTarget ("https://h/.profile", home), juce::File());

    // Removes the whole tree made under the temporary path, including the test file and link.
    home.deleteRecursively();
}

//==============================================================================
class WebDeviceReportBody : public ::testing::Test
{
protected:
    static UsbHostDevice makeRecord (juce::int32 vidPid, const char* name, juce::uint8 hubId,
                                     juce::uint8 ins, juce::uint8 outs)
    {
        UsbHostDevice record;
        // Each record gets a handle of 1; the tests vary only vid/pid, name, hub and cable counts.
        record.deviceHandle = 1;
        record.vidPid = vidPid;
        record.hubId = hubId;
        record.inputCables = ins;
        record.outputCables = outs;
        strncpy (record.name, name, 16);
        return record;
    }

    // A Calder with 8 host ports and 16 empty records. The version, firmware, serial and name
    // fields give the report's top-level values.
    DeviceReport::Snapshot snapshot()
    {
        DeviceReport::Snapshot s;
        s.productCode = productCalder;
        s.numHostPorts = 8;
        s.records.resize (16);
        s.applicationVersion = "8.6";
        s.deviceFirmwareText = "7.1";
        s.hostFirmwareText = "4.5";
        s.serialText = "000000010000000200000003";
        s.productName = "Calder Pro";
        return s;
    }
};

TEST_F (WebDeviceReportBody, KeysInOrderHexValuesAndOneObjectPerDevice)
{
    auto s = snapshot();
    // Rows 0 and 3 share a vid/pid and are reported once. Row 9 is a second model. Rows with
    // vid/pid 0 or -1 are left out, so two devices remain.
    s.records.set (0, makeRecord (0x0123abcd, "Keys", 0xFF, 2, 1));
    s.records.set (3, makeRecord (0x0123abcd, "Keys again", 0, 1, 1)); // same model: reported once
    s.records.set (9, makeRecord ((juce::int32) 0xfedc0001u, "Pads", 1, 16, 0));
    s.records.set (10, makeRecord (0, "Zero", 1, 1, 1));
    s.records.set (11, makeRecord (-1, "None", 1, 1, 1));

    juce::Array<juce::int32> reported;
    const auto body = DeviceReport::buildBody (s, reported);

    // The reported ids keep record order; the caller later passes them to recordAccepted.
    EXPECT_EQ (reported, (juce::Array<juce::int32> { 0x0123abcd, (juce::int32) 0xfedc0001u }));

    const auto parsed = juce::JSON::parse (body);
    auto* root = parsed.getDynamicObject();
    ASSERT_NE (root, nullptr);

    juce::StringArray keys;
    for (auto& p : root->getProperties())
        keys.add (p.name.toString());
    // The keys are compared in order, since the body is built with its keys in this order.
    EXPECT_EQ (keys.joinIntoString (","), juce::String ("SwVer,FwVerDev,FwVerHost,Serial,Product,Devices,Platform"));

    EXPECT_EQ (parsed["SwVer"].toString(), juce::String ("8.6"));
    EXPECT_EQ (parsed["FwVerDev"].toString(), juce::String ("7.1"));
    EXPECT_EQ (parsed["FwVerHost"].toString(), juce::String ("4.5"));
    EXPECT_EQ (parsed["Serial"].toString(), juce::String ("000000010000000200000003"));
    EXPECT_EQ (parsed["Product"].toString(), juce::String ("Calder Pro"));
    EXPECT_EQ (parsed["Platform"].toString(), juce::String (WebEndpoints::platformName));
   #if JUCE_LINUX
    EXPECT_EQ (parsed["Platform"].toString(), juce::String ("Linux"));
   #endif

    auto* devices = parsed["Devices"].getArray();
    ASSERT_NE (devices, nullptr);
    ASSERT_EQ (devices->size(), 2);

    juce::StringArray deviceKeys;
    for (auto& p : (*devices)[0].getDynamicObject()->getProperties())
        deviceKeys.add (p.name.toString());
    EXPECT_EQ (deviceKeys.joinIntoString (","), juce::String ("Type,Name,VidPid,HubId,NbIns,NbOuts"));

    const auto& keysDevice = (*devices)[0];
    EXPECT_EQ (keysDevice["Type"].toString(), juce::String ("Midi"));
    EXPECT_EQ (keysDevice["Name"].toString(), juce::String ("Keys"));
    // Numbers are written as lowercase hex without leading zeros: 0x0123abcd gives "123abcd", and
    // the hub 0xFF gives "ff".
    EXPECT_EQ (keysDevice["VidPid"].toString(), juce::String ("123abcd"));
    EXPECT_EQ (keysDevice["HubId"].toString(), juce::String ("ff"));
    EXPECT_EQ (keysDevice["NbIns"].toString(), juce::String ("2"));
    EXPECT_EQ (keysDevice["NbOuts"].toString(), juce::String ("1"));

    const auto& pads = (*devices)[1];
    EXPECT_EQ (pads["VidPid"].toString(), juce::String ("fedc0001"));
    EXPECT_EQ (pads["HubId"].toString(), juce::String ("1"));
    // 16 input cables show as hex "10".
    EXPECT_EQ (pads["NbIns"].toString(), juce::String ("10"));
    EXPECT_EQ (pads["NbOuts"].toString(), juce::String ("0"));

    // Every value is a JSON string, in the framework's multi-line layout.
    EXPECT_TRUE (body.contains ("\"VidPid\": \"123abcd\""));
    EXPECT_TRUE (body.containsChar ('\n'));
}

TEST_F (WebDeviceReportBody, AcceptedDevicesAreLeftOut)
{
    auto s = snapshot();
    // Vid/pids already in reportedDevices are left out of both the body and the reported list.
    // Once every device is in it, nothing is reported.
    s.records.set (0, makeRecord (0x11112222, "A", 0xFF, 1, 1));
    s.records.set (1, makeRecord (0x33334444, "B", 0xFF, 1, 1));
    s.reportedDevices.add (0x11112222);

    juce::Array<juce::int32> reported;
    const auto report = DeviceReport::buildReport (s, reported);
    EXPECT_EQ (reported, juce::Array<juce::int32> { 0x33334444 });
    EXPECT_EQ (report["Devices"].getArray()->size(), 1);

    s.reportedDevices.add (0x33334444);
    DeviceReport::buildReport (s, reported);
    EXPECT_TRUE (reported.isEmpty());
}

TEST_F (WebDeviceReportBody, NothingToReportWithoutAKnownProductOrOccupiedPorts)
{
    auto s = snapshot();
    // All 16 records empty: no occupied port.
    EXPECT_FALSE (DeviceReport::hasOccupiedHostPorts (s));

    // A record at index 15 counts as occupied even though the snapshot has only 8 host ports.
    s.records.set (15, makeRecord (0x11112222, "A", 0xFF, 1, 1));
    EXPECT_TRUE (DeviceReport::hasOccupiedHostPorts (s));

    // While the product is in upgrade mode, or none, occupied ports are never reported.
    for (int code : { (int) productUpgradeMode, (int) productNone })
    {
        s.productCode = code;
        EXPECT_FALSE (DeviceReport::hasOccupiedHostPorts (s)) << code;
    }
}

TEST_F (WebDeviceReportBody, SnapshotAndRecordingGoThroughTheDeviceObject)
{
    auto* device = MidiController::getInstance();
    ASSERT_NE (device, nullptr);

    const auto savedCode = device->productCode;
    const auto savedSerial = device->serialText;
    // The saved values are written back at the end, leaving the shared instance unchanged.
    const auto savedReported = device->getConnectionProgress().reportedDevices;
    const auto savedRecord = device->usbHostDevices()[9];

    device->productCode = productCalder;
    device->serialText = "S1";
    device->usbHostDevices()[9] = makeRecord (0x12345678, "Out", 0xFF, 0, 1);
    device->getConnectionProgress().reportedDevices.clear();

    auto s = DeviceReport::takeSnapshot (*device, "8.6");
    // A Calder's snapshot holds 8 host ports and all 16 records, copied from the device object.
    EXPECT_EQ (s.numHostPorts, 8);
    EXPECT_EQ (s.records.size(), 16);
    EXPECT_EQ (s.records[9].vidPid, 0x12345678);

    // Device cores have no host ports in a report.
    device->productCode = productCalderDevice;
    // For a device core code, the occupied record no longer counts as a host port.
    EXPECT_FALSE (DeviceReport::hasOccupiedHostPorts (DeviceReport::takeSnapshot (*device, "8.6")));
    device->productCode = productCalder;

    // Accepted ids are recorded only when the serial matches the served product's serial.
    DeviceReport::recordAccepted (*device, "another serial", { 0x12345678 });
    EXPECT_TRUE (device->getConnectionProgress().reportedDevices.isEmpty());
    DeviceReport::recordAccepted (*device, "S1", { 0x12345678 });
    // Recording the same id twice keeps a single entry.
    DeviceReport::recordAccepted (*device, "S1", { 0x12345678 });
    EXPECT_EQ (device->getConnectionProgress().reportedDevices, juce::Array<juce::int32> { 0x12345678 });

    device->productCode = savedCode;
    device->serialText = savedSerial;
    device->getConnectionProgress().reportedDevices = savedReported;
    device->usbHostDevices()[9] = savedRecord;
}

TEST (WebAnswerParsers, AMisreadNumberReachesTheReaderAsTheTextOfItsValue)
{
    // "0." followed by 80 zeros and a 1, which is 1e-81.
    const auto fraction81 = "0." + juce::String::repeatedString ("0", 80) + "1";

    struct Case { const char* name; juce::String text, spelled; };
    // Numbers the reader would misread become quoted text of their value: 19 integer digits, long
    // fractions, and the smallest double. Those beyond every finite double become null. Those
    // below every double become "0" or "-0". Numbers the reader handles, and any number inside a
    // string, stay as they are. Each rewritten text must then pass isSafeToParse.
    const Case cases[] = {
        { "numbers read right",        "[1, -2.5, 1e300, 123456789012345678]",     "[1, -2.5, 1e300, 123456789012345678]" },
        { "19 integer digits",         "[4444444444444444444]",                    "[\"4444444444444444444\"]" },
        { "a minus and blanks",        "[- \t4444444444444444444, 5]",             "[\"-4444444444444444444\", 5]" },
        { "a fraction of 30 digits",   "{\"a\": 0.000000000000000000000000000001}", "{\"a\": \"1e-30\"}" },
        { "a fraction of 81 digits",   "[-" + fraction81 + ", 0.5]",               "[\"-1e-81\", 0.5]" },
        { "the smallest double",       "[5e-324]",                                 "[\"5e-324\"]" },
        { "no finite double",          "[1e99999, -1.5E+12345]",                   "[null, null]" },
        { "below every double",        "[1.5e-12345, -1e-99999]",                  "[\"0\", \"-0\"]" },
        { "in strings, of both kinds", "[\"1e99999\", '0." + juce::String::repeatedString ("0", 40) + "1']",
                                       "[\"1e99999\", '0." + juce::String::repeatedString ("0", 40) + "1']" },
        { "beside text of every kind", juce::String::fromUTF8 ("{\"\xc3\xa9\": [1e99999], \"b\\\"\": 19}"),
                                       juce::String::fromUTF8 ("{\"\xc3\xa9\": [null], \"b\\\"\": 19}") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto spelled = WebAnswerParsers::spellMisreadNumbers (c.text);
        EXPECT_EQ (spelled, c.spelled);
        EXPECT_TRUE (WebAnswerParsers::isSafeToParse (spelled));
    }
}
