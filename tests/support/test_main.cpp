#include <gtest/gtest.h>

#include "platform/window/application.h"

// Every test executable runs with one toolkit application, on the offscreen
// platform that the test runner selects.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    platform::Application application(argc, argv);
    return RUN_ALL_TESTS();
}
