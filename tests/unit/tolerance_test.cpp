// The engine's error tolerance, seen through the engine's own flags: the
// changed engine functions are the ones that the engine library calls.
#include <gtest/gtest.h>

#include "base/base.h"
#include "host/registry.h"
#include "base/state.h"

namespace {

// The engine is created once for the suite, since a process has one engine. Each test resets the
// base state, the engine and the error flags first, and clears them again afterwards, so a
// tolerateErrors set in one test never reaches the next.
class Tolerance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { engine::create(UserFunctions); }
  void SetUp() override {
    baseState.reset();
    engine::reset();
    engine::clearErrorFlags();
  }
  void TearDown() override {
    baseState.reset();
    engine::clearErrorFlags();
  }
};

// With tolerance off, an unclosed text and a text holding a variable each return null and set both
// flags. The flags are cleared between the two to show that the second text sets them again.
TEST_F(Tolerance, OffABadFactTextSetsBothFlags) {
  EXPECT_EQ(engine::assertString("(a"), nullptr);
  EXPECT_TRUE(engine::evaluationError());
  EXPECT_TRUE(engine::haltExecution());
  engine::clearErrorFlags();
  EXPECT_EQ(engine::assertString("(a ?x)"), nullptr);
  EXPECT_TRUE(engine::evaluationError());
  EXPECT_TRUE(engine::haltExecution());
}

// With tolerance on, halt stays unset. Null still comes back because the reset already asserted an
// initial fact.
TEST_F(Tolerance, OnABadFactTextSetsNoHalt) {
  baseState.tolerateErrors = 1;
  EXPECT_EQ(engine::assertString("(a"), nullptr);  // the substitute initial fact is a duplicate
  EXPECT_FALSE(engine::haltExecution());
  EXPECT_EQ(engine::assertString("(a ?x)"), nullptr);
  EXPECT_FALSE(engine::haltExecution());
}

// With tolerance on, setHaltExecution changes nothing either way: setting leaves the flag false,
// and a flag set while tolerance was off stays true when cleared.
TEST_F(Tolerance, OnTheHaltFlagIsNeitherSetNorCleared) {
  baseState.tolerateErrors = 1;
  engine::setHaltExecution(true);
  EXPECT_FALSE(engine::haltExecution());
  baseState.tolerateErrors = 0;
  engine::setHaltExecution(true);
  baseState.tolerateErrors = 1;
  engine::setHaltExecution(false);
  EXPECT_TRUE(engine::haltExecution());
}

// Once the initial fact is retracted, the substitute is no longer a duplicate, so the bad text
// yields a new initial-fact.
TEST_F(Tolerance, OnARetractedInitialFactReappears) {
  void *initial = engine::nextFact(nullptr);
  ASSERT_NE(initial, nullptr);
  ASSERT_EQ(engine::factRelation(initial), "initial-fact");
  engine::retract(initial);
  baseState.tolerateErrors = 1;
  void *substitute = engine::assertString("(b");
  ASSERT_NE(substitute, nullptr);
  EXPECT_EQ(engine::factRelation(substitute), "initial-fact");
  // A text that parses is asserted as it is.
  void *fact = engine::assertString("(c 1)");
  ASSERT_NE(fact, nullptr);
  EXPECT_EQ(engine::factRelation(fact), "c");
}

// With tolerance off, null comes back and the fact list stays empty. With tolerance on, the first
// call gives an initial-fact and the second is refused.
TEST_F(Tolerance, ARefusedFactMadeWithoutTheReaderCostsWhatARefusedTextCosts) {
  engine::retract(engine::nextFact(nullptr));
  EXPECT_EQ(assertRefusedFact(), nullptr);
  EXPECT_EQ(engine::nextFact(nullptr), nullptr);
  baseState.tolerateErrors = 1;
  void *substitute = assertRefusedFact();
  ASSERT_NE(substitute, nullptr);
  EXPECT_EQ(engine::factRelation(substitute), "initial-fact");
  EXPECT_EQ(assertRefusedFact(), nullptr);  // a duplicate, as for any refused text
  EXPECT_FALSE(engine::haltExecution());
}

}  // namespace
