/*
 * Checks that a simulated Jorvek at version 4.5 with open ports, once asked for its identity, is
 * read in full: name known, read-complete sent once, and the first pending kind back at 0xFF.
 */
#include "support/headless/SimulatedDeviceFixture.h"

using ConnectionSmoke = SimulatedDeviceFixture;

TEST_F (ConnectionSmoke, HostCoreIdentityLeadsToTheFullRead)
{
    auto product = addProduct (jorvekConfig ({ 4, 5 }));

    device().setProductCode (productJorvek);
    ASSERT_TRUE (openPorts (*product));
    ASSERT_TRUE (device().requestIdentity());

    ASSERT_TRUE (pumpUntil ([this] { return ui.lastStatus() == "-" && device().waitingForReply == 0; }, 5000));
    EXPECT_EQ (device().productName, "Jorvek Pro");
    EXPECT_EQ (device().getConnectionProgress().readCompleteSent, 1);
    EXPECT_EQ (device().getFirstPendingKind(), 0xFF);
}
