// What editing the user curves does to the device model: the firmware gate, the curve the
// editor starts on, and which edits mark a curve for writing.

#include "support/headless/DeviceTestSupport.h"
#include "editors/UserCurveEdits.h"

#include <algorithm>

using UserCurveEditing = DeviceFixture;

// Firmware 0 and 0.1 keep editing available but disallow writing; 0.205 through 3.805 disallow
// both; 3.905 and 4.205 allow both.
TEST_F (UserCurveEditing, OnlyAKnownFirmwareOlderThan385LacksCurves)
{
    struct Case { float firmware; bool editable, writable; };

    const Case cases[] = {
        { 0.0f,   true,  false },      // nothing identified yet
        { 0.1f,   true,  false },
        { 0.205f, false, false },
        { 3.805f, false, false },
        { 3.905f, true,  true },
        { 4.205f, true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.firmware);
        EXPECT_EQ (UserCurveEdits::isEditingAvailable (c.firmware), c.editable);
        EXPECT_EQ (UserCurveEdits::canWriteCurves (c.firmware), c.writable);
    }
}

TEST_F (UserCurveEditing, TheEditorStartsOnTheFirstCurveOfAProductWithCurves)
{
    // Before connectProduct the device holds no product, so there is no curve to start on.
    EXPECT_EQ (UserCurveEdits::initialSelection (device()), -1) << "no product, no curves";

    // Firmware 3.805 has no curves, so the selection stays -1 even with a product connected.
    connectProduct (productDorvin, 3.805f);
    EXPECT_EQ (UserCurveEdits::initialSelection (device()), -1);

    connectProduct (productDorvin, 4.205f);
    EXPECT_EQ (UserCurveEdits::initialSelection (device()), 0);
}

// A curve is marked when it differs from the product's copy or that copy has not been read;
// indices outside 0 to numUserCurves - 1 and firmware without curves never mark.
TEST_F (UserCurveEditing, AnEditMarksItsCurveUnlessItIsWhatTheProductHolds)
{
    // The product's curves are custom ones: a curve in factory shape differs from them.
    struct Case { const char* name; float firmware; int curve; bool factoryShape; bool sameAsProduct; bool read; bool marked; };

    const Case cases[] = {
        { "edited curve 2",                 4.205f,  1, false, false, true,  true },
        { "edited curve 4",                 4.205f,  3, false, false, true,  true },
        { "curve 3 in factory shape",       4.205f,  2, true,  false, true,  true },
        { "curve 3 as the product's",       4.205f,  2, false, true,  true,  false },
        { "a curve not read yet",           4.205f,  2, false, true,  false, true },
        { "no curve selected",              4.205f, -1, false, false, true,  false },
        { "index past the curves",          4.205f,  4, false, false, true,  false },
        { "firmware without curves",        3.805f,  1, false, false, true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (productJorvek, c.firmware);
        // Drops requests left by connecting, so hasAny reflects only markEditedCurve.
        device().pendingRequests.clearAll();

        for (int curve = 0; curve < numUserCurves; ++curve)
        {
            // Fills the product curves with a pattern that the factory reset does not produce, so
            // a factory-shaped user curve differs from them.
            std::fill (std::begin (device().productCurves[curve]), std::end (device().productCurves[curve]), 0x20304050u);
            // c.read decides whether each product curve counts as known; an unread curve is marked
            // even when it equals the user curve.
            device().knowledge.setKnown (kindVelocityCurve, 0, curve, c.read);
        }

        // Every user curve starts in factory shape before the case changes one of them.
        resetAllUserCurves (device().userCurves, numUserCurves);

        // Guards the array index, so the -1 and 4 cases touch no curve and only test
        // markEditedCurve's own range check.
        if (juce::isPositiveAndBelow (c.curve, numUserCurves) && ! c.factoryShape)
        {
            if (c.sameAsProduct)
                std::copy (std::begin (device().productCurves[c.curve]), std::end (device().productCurves[c.curve]),
                           std::begin (device().userCurves[c.curve]));
            else
                setCurveValue (device().userCurves[c.curve], 64, 64);
        }

        // The return value and the pending request must agree for every case.
        EXPECT_EQ (UserCurveEdits::markEditedCurve (device(), c.curve), c.marked);
        EXPECT_EQ (device().pendingRequests.hasAny (kindVelocityCurve), c.marked);

        // A mark must be a write request for that very curve, not only some pending request.
        if (c.marked)
            EXPECT_TRUE (device().pendingRequests.isWrite (kindVelocityCurve, c.curve));
    }
}

TEST_F (UserCurveEditing, ACurveDrawnBackToTheProductsTakesBackItsWaitingWrite)
{
    // Every item counts as known and user and product curves are both in factory shape, so only
    // the edit to curve 2 makes a difference.
    connectProduct (productJorvek, 4.205f);
    knowEveryItem (device());
    resetAllUserCurves (device().userCurves, numUserCurves);
    resetAllUserCurves (device().productCurves, numUserCurves);

    setCurveValue (device().userCurves[2], 10, 90);
    ASSERT_TRUE (UserCurveEdits::markEditedCurve (device(), 2));
    EXPECT_TRUE (UserCurveEdits::hasWaitingCurveWrite (device()));

    // Curve 2 goes back to factory shape, equal to the product's, so marking returns false and
    // withdraws the waiting write.
    resetUserCurve (device().userCurves, 2, numUserCurves);
    EXPECT_FALSE (UserCurveEdits::markEditedCurve (device(), 2));
    EXPECT_FALSE (device().pendingRequests.isPending (kindVelocityCurve, 2));
    EXPECT_FALSE (UserCurveEdits::hasWaitingCurveWrite (device()));

    // Curves waiting to be read are no write that waits.
    device().markForRead (kindVelocityCurve, 1);
    // A pending read is not counted as a waiting write.
    EXPECT_FALSE (UserCurveEdits::hasWaitingCurveWrite (device()));
}

// resetCurves with an index resets only that curve, and with -1 resets all; markAllCurves puts a
// write on every curve.
TEST_F (UserCurveEditing, ResetsMarkEveryCurveOfTheProduct)
{
    connectProduct (productJorvek, 4.205f);

    // A non-factory pattern on every curve shows which ones the reset touched.
    for (auto& curve : device().userCurves)
        std::fill (std::begin (curve), std::end (curve), 0x40404040u);

    UserCurveEdits::resetCurves (device(), 1, true);
    EXPECT_FALSE (isFactoryCurve (device().userCurves[0], 0));
    EXPECT_TRUE (isFactoryCurve (device().userCurves[1], 1));

    // Only the curve put back goes out whatever the product held: the others never were read.
    ASSERT_TRUE (UserCurveEdits::markAllCurves (device(), 1));
    for (int curve = 0; curve < numUserCurves; ++curve)
    {
        EXPECT_TRUE (device().pendingRequests.isWrite (kindVelocityCurve, curve)) << curve;
        EXPECT_EQ (device().isKnown (kindVelocityCurve, curve), curve == 1) << curve;
    }

    // -1 puts every curve back in factory shape.
    UserCurveEdits::resetCurves (device(), -1, false);
    for (int curve = 0; curve < numUserCurves; ++curve)
        EXPECT_TRUE (isFactoryCurve (device().userCurves[curve], curve)) << curve;

    device().pendingRequests.clearAll();
    // Reconnecting with firmware 3.805, which has no curves, makes markAllCurves refuse and queue
    // nothing.
    connectProduct (productJorvek, 3.805f);
    EXPECT_FALSE (UserCurveEdits::markAllCurves (device()));
    EXPECT_FALSE (device().pendingRequests.hasAny (kindVelocityCurve));
}
