#include "support/app/DemoSession.h"
#include "support/app/SimTestSupport.h"
#include "support/headless/LocalHttpServer.h"
#include "app/AppUpdateOffer.h"
#include "app/FirmwareUpdateOffer.h"
#include "app/WebEndpoints.h"

#include <gtest/gtest.h>

/* The offers of a new application and of new firmware in the demo build, answered from the keyboard
   by a user who watches them: the maker's servers are answered locally, and what the tool asks of
   them shows which answer each box gave. */

namespace
{
    int countRequestsUnder (const LocalHttpServer& server, const juce::String& pathStart)
    {
        int count = 0;

        for (auto& request : server.getRequests())
            count += request.path.startsWith (pathStart) ? 1 : 0;

        return count;
    }
}

// Each offer opens with the focus drawn on "No", and each Tab draws it on the button it moves to.
// Return on "No" and Escape on either button decline; Return once the focus is seen on
// "Yes, upgrade" fetches the firmware, as a click would.
TEST (UpdateOffersDemo, TheOffersShowTheirFocusAndReturnGivesTheAnswerShown)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    // A newer application, and newer firmware for both cores of the Jorvek. The files themselves
    // are not there: a download only shows as its request.
    LocalHttpServer server (64, 180000);
    server.setResponse (WebEndpoints::versionListPath, LocalHttpServer::Response::text (
        "{\"items\":[{\"app\":\"pellion\",\"platform\":\"" + juce::String (WebEndpoints::platformKey)
        + "\",\"version\":\"8.7\",\"url\":\"" + server.getOrigin() + "/dl/setup.bin\",\"date\":\"2024-05-01\"}]}"));

    juce::StringArray entries;

    for (auto* id : { "jorvekpro", "tovaneproforjorvekpro" })
        entries.add ("{\"product\":\"" + juce::String (id) + "\",\"version\":\"9.9\",\"url\":\""
                     + server.getOrigin() + "/fw/" + id + ".hex\",\"date\":\"2024-06-01\"}");

    server.setResponse (WebEndpoints::firmwareCataloguePath,
                        LocalHttpServer::Response::text ("{\"versions\":[" + entries.joinIntoString (",") + "],\"changelogs\":{}}"));
    server.setResponse (WebEndpoints::deviceReportPath, LocalHttpServer::Response::text ("accepted"));

    DemoSession demo;
    writeServerOrigins (demo.home, server.getOrigin(), server.getOrigin(), server.getOrigin());
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";

    enum { no, yes, numButtons };
    const juce::Point<int> boxMiddle { 400, 300 };
    juce::String seen;

    auto openedWithFocusOnNo = [&] (const juce::String& title)
    {
        if (! DemoSession::waitUntil ([&] { return demo.isWindowShown (title); }, 60000))
            return (seen = "no box \"" + title + "\""), false;

        demo.moveMouse (boxMiddle);
        return demo.waitForFocusedButton (title, numButtons, no, 5000, seen);
    };

    auto tabTo = [&] (const juce::String& title, int focus)
    {
        demo.key ("Tab");
        return demo.waitForFocusedButton (title, numButtons, focus, 5000, seen);
    };

    auto answered = [&] (const juce::String& title)
    {
        return DemoSession::waitUntil ([&] { return ! demo.isWindowShown (title); }, 10000);
    };

    // The application's offer and the device core's come in the order their answers reach the tool:
    // the version list is asked for once the window is drawn, the catalogue once the product has
    // named its core, and a box waits behind the one shown. The host core is offered only once the
    // device core's offer was declined. Each box is answered as it comes.
    const juce::String appTitle (AppUpdateOffer::title);
    const auto deviceCoreTitle = "New firmware available" + FirmwareUpdateOffer::getCoreSuffix (productJorvekDevice);
    const auto hostCoreTitle = "New firmware available" + FirmwareUpdateOffer::getCoreSuffix (productJorvek);
    juce::StringArray unanswered { appTitle, deviceCoreTitle, hostCoreTitle };

    while (! unanswered.isEmpty())
    {
        juce::String shown;

        ASSERT_TRUE (DemoSession::waitUntil ([&]
        {
            for (auto& title : unanswered)
                if (demo.isWindowShown (title))
                    return (shown = title), true;

            return false;
        }, 60000)) << (demo.keepFiles = true, "no box of " + unanswered.joinIntoString (", "));

        ASSERT_TRUE (openedWithFocusOnNo (shown)) << (demo.keepFiles = true, seen);

        if (shown == appTitle)
        {
            // The application: round with Tab, then Return on "No".
            ASSERT_TRUE (tabTo (appTitle, yes)) << (demo.keepFiles = true, seen);
            ASSERT_TRUE (tabTo (appTitle, no)) << (demo.keepFiles = true, seen);
            demo.key ("Return");
        }
        else if (shown == deviceCoreTitle)
        {
            // The device core: Escape with the focus on "Yes, upgrade" still declines.
            ASSERT_TRUE (tabTo (deviceCoreTitle, yes)) << (demo.keepFiles = true, seen);
            demo.key ("Escape");
        }
        else
        {
            // The host core: Return once the focus is seen on "Yes, upgrade".
            EXPECT_FALSE (unanswered.contains (deviceCoreTitle)) << "the host core was offered before the device core's offer was answered";
            EXPECT_EQ (countRequestsUnder (server, "/dl/") + countRequestsUnder (server, "/fw/"), 0) << "a declined offer downloaded";
            ASSERT_TRUE (tabTo (hostCoreTitle, yes)) << (demo.keepFiles = true, seen);
            demo.key ("Return");
        }

        ASSERT_TRUE (answered (shown)) << (demo.keepFiles = true, "the offer stayed: " + shown);
        unanswered.removeString (shown);
    }

    EXPECT_TRUE (DemoSession::waitUntil ([&] { return countRequestsUnder (server, "/fw/jorvekpro.hex") == 1; }, 15000))
        << (demo.keepFiles = true, "no firmware fetched after Return on \"Yes, upgrade\"");
    EXPECT_EQ (countRequestsUnder (server, "/dl/") + countRequestsUnder (server, "/fw/tovane"), 0);
}
