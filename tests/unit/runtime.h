// What the unit tests need of the runtime beyond the language, for the tests that need it to
// skip, saying why, where it is missing (the browser build runs the tests as wasm under node).
#pragma once

#include <gtest/gtest.h>

// EXPECT_EXIT where the runtime can run a statement in a child process; elsewhere the test
// skips there.
#if GTEST_HAS_DEATH_TEST
#define EXPECT_EXIT_OR_SKIP(statement, predicate, regex) EXPECT_EXIT(statement, predicate, regex)
#else
#define EXPECT_EXIT_OR_SKIP(statement, predicate, regex) \
  if (false) {                                            \
    statement;                                            \
    (void)(regex);                                        \
  } else                                                  \
    GTEST_SKIP() << "this runtime starts no child process for a death test; "
#endif

// The first line of a test that starts child processes of its own: where the runtime starts
// none, the test skips.
#if GTEST_HAS_DEATH_TEST
#define SKIP_WITHOUT_CHILD_PROCESSES() \
  do {                                 \
  } while (false)
#else
#define SKIP_WITHOUT_CHILD_PROCESSES() \
  GTEST_SKIP() << "this runtime starts no child process"
#endif
