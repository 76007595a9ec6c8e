#include <gtest/gtest.h>

#include "vt/uia/Accelerators.h"
#include "vt/uia/EventCode.h"

using namespace VT::UIA;

TEST(Accelerators, KeysFindTheirCommandsAndKeypadKeysTheirMainBlockTwins)
{
    AcceleratorManagerImplMap table;
    const std::int32_t ctrlPlus = Modifier::Ctrl | '+';
    const std::int32_t ctrlPadPlus = Modifier::Ctrl | KeyCode::Keypad | '+';
    table.add(ctrlPlus, 100);
    table.add(Modifier::Alt | (KeyCode::F1 + 3), 200);
    struct Case {
        std::int32_t key;
        std::int32_t command;
    };
    for (const Case& c : {Case{ctrlPlus, 100}, Case{ctrlPadPlus, 100},  // through the retry
                          Case{Modifier::Alt | (KeyCode::F1 + 3), 200},
                          Case{KeyCode::F1 + 3, 0},  // modifiers are kept in the retry
                          Case{Modifier::Shift | '+', 0}}) {
        EXPECT_EQ(table.lookup(c.key), c.command) << std::hex << c.key;
    }
    table.add(ctrlPadPlus, 101);
    EXPECT_EQ(table.lookup(ctrlPadPlus), 101);  // its own entry first
    table.add(ctrlPlus, 102);                   // overwritten
    EXPECT_EQ(table.lookup(ctrlPlus), 102);
    table.clear();
    EXPECT_EQ(table.lookup(ctrlPlus), 0);
}
