/*
 * Exercises SharedLibrary with the system libc and with a library name that does not exist. It
 * covers opening, finding functions into typed pointers, checking whether a library is already
 * loaded, and merging several find results with all_found. It also checks that load_once runs its
 * loader once across eight threads and hands each thread the same Table pointer. A failure is kept
 * too, so later calls return that error without loading again. Both loader functions bump the
 * shared loads counter, which each phase resets first.
 */
#include "platform/loader/shared_library.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace kestrel::loader {
namespace {

// No library has this name, so open fails and the error text starts with it.
constexpr const char* missing_library = "libkestrel-no-such-library.so.0";

TEST(SharedLibrary, MissingLibraryIsNamedInTheError) {
  auto library = SharedLibrary::open(missing_library);
  ASSERT_FALSE(library);
  EXPECT_EQ(library.error().messages().size(), 1u);
  EXPECT_TRUE(library.error().outer().starts_with(missing_library)) << library.error().chain();
  EXPECT_NE(library.error().outer().find("cannot open"), std::string::npos) << library.error().chain();
}

TEST(SharedLibrary, FindsFunctionsAndNamesTheMissingOnes) {
  auto libc = SharedLibrary::open("libc.so.6");
  ASSERT_TRUE(libc) << libc.error().chain();

  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(libc->find("strlen", length));
  EXPECT_EQ(length("four"), 4u);

  void (*nothing)() = nullptr;
  auto missing = libc->find("kestrel_no_such_function", nothing);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().outer(), "cannot find kestrel_no_such_function");
  EXPECT_NE(missing.error().chain().find("undefined symbol"), std::string::npos) << missing.error().chain();
  // A failed find leaves the target pointer null rather than filling it.
  EXPECT_EQ(nothing, nullptr);

  // One failed result is enough for all_found to fail, and it carries that find's error.
  auto all = all_found({libc->find("strlen", length), libc->find("kestrel_no_such_function", nothing)});
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().outer(), "cannot find kestrel_no_such_function");
}

// libpng is one of the program's own libraries, and nothing in this test links it.
TEST(SharedLibrary, IfLoadedNeverLoads) {
  constexpr const char* png = "libpng16.so.16";
  // if_loaded only inspects: it is false for an existing library until open loads it.
  EXPECT_FALSE(SharedLibrary::if_loaded(png));
  EXPECT_FALSE(SharedLibrary::if_loaded(missing_library));
  ASSERT_TRUE(SharedLibrary::open(png));
  EXPECT_TRUE(SharedLibrary::if_loaded(png));
}

std::atomic<int> loads{0};

struct Table {
  int value;
};

Result<Table> load_table() {
  ++loads;
  return Table{7};
}

Result<Table> load_failing() {
  ++loads;
  // The callback is never reached since opening fails; the open error becomes messages().at(1),
  // under the added outer context.
  return loader::load_calls<Table>(missing_library, [](const SharedLibrary&, Table&) { return Status{}; })
      .context("cannot load the table");
}

TEST(LoadOnce, LoadsOnceAcrossThreadsAndKeepsTheOutcome) {
  loads = 0;
  std::vector<const Table*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen) {
    threads.emplace_back([&slot] {
      auto table = load_once<Table, load_table>();
      // A successful result dereferences to a pointer to the kept Table, so equal pointers show
      // that all threads share one instance.
      slot = table ? *table : nullptr;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(loads, 1);
  for (const Table* table : seen) {
    ASSERT_EQ(table, seen.front());
    EXPECT_EQ(table->value, 7);
  }

  loads = 0;
  for (int i = 0; i < 3; ++i) {
    auto failed = load_once<Table, load_failing>();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().outer(), "cannot load the table");
    EXPECT_TRUE(failed.error().messages().at(1).starts_with(missing_library)) << failed.error().chain();
  }
  // Three failing calls but one load shows the failure itself is remembered.
  EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace kestrel::loader
