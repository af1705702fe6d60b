// "loadout --from", "--strict", "check" and the map check of "scan": what a build script and a
// user at a terminal get, on a small map and a loadout saved from it or edited by hand.

#include "CliTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tambrix::cli::test {
namespace {

using ::testing::HasSubstr;

// Entry 0 of each list is None. Delays run from 1 to 60, so 7 and 20 pass in the tests below and
// 99 does not.
constexpr const char* Settings = "[weapons]\ncount=3\n0=None\n1=weapon_alpha\n2=weapon_beta\n"
                                 "[items]\ncount=2\n0=None\n1=item_alpha\n"
                                 "[entdelay]\nmin=1\nmax=60\n";

// Builds one entity of map text. Both strings go in unescaped, so a double quote in them would
// break the map. An empty name still writes the key, with "" as its value.
std::string Entity(const std::string& classname, const std::string& name) {
    return "entity\n{\n\"classname\" \"" + classname + "\"\n\"uniquename\" \"" + name + "\"\n}\n";
}

/// Weapons "hall" and "yard", the item "crate": names the game tells apart.
const std::string TidyMap = Entity("qm_weaponspawner", "hall") +
                            Entity("qm_weaponspawner", "yard") + Entity("qm_itemspawner", "crate");
/// Two weapon spawn points named "twin" and an item spawn point without a name.
const std::string UntidyMap = Entity("qm_weaponspawner", "twin") +
                              Entity("qm_weaponspawner", "twin") + Entity("qm_itemspawner", "");

/// A loadout for the tidy map written by hand: hall 7 weapon_beta, crate 5 item_alpha, a yard
/// the map lacks ("yard 2"), and nothing for "yard".
constexpr const char* HandLoadout = "MapLoadouts\n{\n"
                                    "WeaponLoadouts { Normal {\n"
                                    "hall { delay 7 entities { weapon_beta } }\n"
                                    "yard 2 { delay 3 }\n"
                                    "} }\n"
                                    "ItemLoadouts { Normal { crate { delay 5 entities { "
                                    "item_alpha } } } }\n"
                                    "}\n";

// GoogleTest makes a new fixture object for each test, so each starts with its own folder and four
// fresh files, and sees nothing another test wrote.
class LoadoutFrom : public ::testing::Test {
protected:
    // Puts the settings option after the command and the map, so args must hold at least these
    // two: {"check", tidy, "--from", hand} becomes {"check", tidy, "--settings", settings,
    // "--from", hand}. With fewer, begin() + 2 would be past the end. args is a copy, so the
    // caller's list stays as it was.
    CliRun Run(std::vector<std::string> args) {
        args.insert(args.begin() + 2, {"--settings", settings});
        return RunInProcess(args);
    }

    // Must stay ahead of the strings: members are initialised in the order declared, and the four
    // below write into this folder.
    TempDir dir;
    std::string settings = dir.Write("appinfo.ini", Settings);
    std::string tidy = dir.Write("tidy.vmf", TidyMap);
    std::string untidy = dir.Write("untidy.vmf", UntidyMap);
    std::string hand = dir.Write("hand.txt", HandLoadout);
};

TEST_F(LoadoutFrom, SavedLoadoutAppliesToTheRecompiledMapUnchanged) {
    const auto saved = Run({"loadout", tidy, "--set", "hall=weapon_beta@7", "--set",
                            "yard=weapon_alpha@12", "--set", "crate=item_alpha@5"});
    ASSERT_EQ(saved.code, ExitSuccess) << saved.err;
    const auto file = dir.Write("saved.txt", saved.out);

    // --strict turns a finding into a failure, so success here also shows that the saved loadout
    // fits the map.
    const auto again = Run({"loadout", tidy, "--from", file, "--strict"});
    EXPECT_EQ(again.code, ExitSuccess);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(again.out, saved.out);

    // A later --set wins over the file.
    const auto changed = Run({"loadout", tidy, "--from", file, "--set", "yard=weapon_beta@9"});
    EXPECT_EQ(changed.code, ExitSuccess);
    EXPECT_THAT(changed.out, HasSubstr("yard\r\n            {\r\n                delay  \"9.0\"\r\n"
                                       "                entities\r\n                {\r\n"
                                       "                    \"weapon_beta\""));
}

TEST_F(LoadoutFrom, SetChangesOnlyWhatItGives) {
    // The hand loadout gives hall delay 7 and weapon_beta; the map's least delay is 1.
    const auto entity = Run({"loadout", tidy, "--from", hand, "--set", "hall=WEAPON_ALPHA"});
    EXPECT_EQ(entity.code, ExitSuccess) << entity.err;
    // The delay stays 7 from the file, and the entity is written in the spelling of the pick list,
    // not in the capitals typed after --set.
    EXPECT_THAT(entity.out, HasSubstr("hall\r\n            {\r\n                delay  \"7.0\"\r\n"
                                      "                entities\r\n                {\r\n"
                                      "                    \"weapon_alpha\""));
    // Nothing stands between "=" and "@", which leaves weapon_beta from the file in place; "hall="
    // would ask for None instead.
    const auto delay = Run({"loadout", tidy, "--from", hand, "--set", "hall=@20"});
    EXPECT_EQ(delay.code, ExitSuccess) << delay.err;
    EXPECT_THAT(delay.out, HasSubstr("hall\r\n            {\r\n                delay  \"20.0\"\r\n"
                                     "                entities\r\n                {\r\n"
                                     "                    \"weapon_beta\""));
}

/// A loadout of `blocks` blocks named "gone", none of them in the tidy map, each with a delay
/// that is no number.
std::string GoneBlocks(int blocks) {
    std::string text = "MapLoadouts{WeaponLoadouts{Normal{\n";
    for (int i = 0; i < blocks; ++i) {
        text += "gone" + std::to_string(i) + "{delay x}\n";
    }
    return text + "}}}\n";
}

TEST_F(LoadoutFrom, ListsTheFirstThousandFindingsOfAKindAndCountsTheRest) {
    // This is 500 blocks over the limit. Their delay "x" adds no findings: a block without a spawn
    // point is reported once, as missing from the map.
    const auto many = dir.Write("many.txt", GoneBlocks(1500));
    const auto run = Run({"loadout", tidy, "--from", many});
    EXPECT_EQ(run.code, ExitSuccess) << run.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos;
         at = end + 1) {
        lines.push_back(run.err.substr(at, end - at));
    }
    // 1,000 of the blocks the map lacks, the count of the other 500, then the three spawn points
    // new since the loadout.
    ASSERT_EQ(lines.size(), 1004u) << run.err.substr(0, 500);
    EXPECT_EQ(lines[0], "warning: line 2: weapon spawn point \"gone0\" is not in the map");
    EXPECT_EQ(lines[999], "warning: line 1001: weapon spawn point \"gone999\" is not in the map");
    EXPECT_EQ(lines[1000], "warning: ... and 500 more of this kind");
    EXPECT_THAT(lines[1001], HasSubstr("\"hall\" is new since this loadout"));

    const auto strict = Run({"loadout", tidy, "--from", many, "--strict"});
    EXPECT_EQ(strict.code, ExitBadInput);
    EXPECT_THAT(strict.err, HasSubstr("\nerror: ... and 500 more of this kind\n"));
    // The total counts the unlisted findings as well: 1,500 missing blocks plus 3 new spawn
    // points.
    EXPECT_THAT(strict.err, HasSubstr("(--strict): 1503 findings; nothing written\n"));

    const auto check = Run({"check", tidy, "--from", many});
    EXPECT_EQ(check.code, ExitFindings);
    // check has its findings on standard output, without the "warning: " or "error: " that loadout
    // puts before them on standard error.
    EXPECT_THAT(check.out, HasSubstr("\n... and 500 more of this kind\n"));
    EXPECT_THAT(check.out, ::testing::EndsWith("0 set from the loadout; 1503 findings\n"));
}

TEST_F(LoadoutFrom, CheckCountsTheValuesItRefuses) {
    // Delay 99 is above the maximum of 60 and weapon_gamma is not in the weapon list: two values
    // refused. The third finding is crate, which the file does not name. hall and yard still count
    // as set, although each has one value refused.
    const auto bad = dir.Write("bad.txt", "MapLoadouts{WeaponLoadouts{Normal{\n"
                                          "hall{delay 99 entities{weapon_beta}}\n"
                                          "yard{delay 3 entities{weapon_gamma}}\n"
                                          "}}}\n");
    const auto run = Run({"check", tidy, "--from", bad});
    EXPECT_EQ(run.code, ExitFindings);
    EXPECT_THAT(run.out, ::testing::EndsWith("\n2 weapon and 1 item spawn points, 2 set from the "
                                             "loadout, 2 values refused; 3 findings\n"));
}

TEST_F(LoadoutFrom, ReportsFindingsAsWarningsAndStillWrites) {
    const auto run = Run({"loadout", tidy, "--from", hand});
    EXPECT_EQ(run.code, ExitSuccess);
    EXPECT_EQ(run.err, "warning: line 5: weapon spawn point \"yard 2\" is not in the map\n"
                       "warning: weapon spawn point \"yard\" is new since this loadout: not in "
                       "the file, it keeps its values\n");
    EXPECT_THAT(run.out, HasSubstr("hall\r\n            {\r\n                delay  \"7.0\""));
    EXPECT_THAT(run.out, HasSubstr("\"item_alpha\""));
}

TEST_F(LoadoutFrom, StrictFailsWithoutWritingAnything) {
    // An older file stands at the target, so the test can tell an untouched file from one that was
    // emptied or replaced.
    const auto target = dir.Write("out.txt", "the loadout of yesterday");
    const auto run = Run({"loadout", tidy, "--from", hand, "--strict", "-o", target});
    EXPECT_EQ(run.code, ExitBadInput);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(target), "the loadout of yesterday");
    // The same two findings as without --strict, now as errors. The words about keeping its values
    // are gone, since no loadout is written, and a closing line gives the total.
    EXPECT_EQ(run.err, "error: line 5: weapon spawn point \"yard 2\" is not in the map\n"
                       "error: weapon spawn point \"yard\" is new since this loadout: not in the "
                       "file\n"
                       "tambrix-cli: the loadout does not fit the map (--strict): 2 findings; "
                       "nothing written\n");
}

struct RefusedRow {
    std::string name;
    std::string file; ///< written to "bad.txt"; empty: no such file
    std::string reason;
};

// Takes the maps and Run from LoadoutFrom, which already derives from ::testing::Test. That is why
// it adds WithParamInterface: TestWithParam would bring in a second Test base.
class RefusedLoadout : public LoadoutFrom, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(RefusedLoadout, EndsWithOneLineAndNothingApplied) {
    const auto& row = GetParam();
    const auto path = row.file.empty() ? dir.Path("bad.txt") : dir.Write("bad.txt", row.file);
    for (const char* command : {"loadout", "check"}) {
        // A text that cannot be read as a loadout is refused even without --strict, unlike one
        // whose values merely do not fit the map.
        const auto run = Run({command, tidy, "--from", path});
        EXPECT_EQ(run.code, ExitBadInput) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_EQ(run.err, "tambrix-cli: Could not read \"" + path + "\": " + row.reason + ".\n")
            << command;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, RefusedLoadout,
    ::testing::Values(RefusedRow{"Missing", "", "the file does not exist"},
                      RefusedRow{"NotALoadout", "[weapons]\ncount=3\n",
                                 "line 1: a loadout text begins with a \"MapLoadouts\" block"},
                      RefusedRow{"BraceWithoutPartner", "MapLoadouts\n{\nWeaponLoadouts\n{\n}\n",
                                 "line 2: this \"{\" has no \"}\""},
                      RefusedRow{"QuoteWithoutPartner", "MapLoadouts\n{\n\"Normal\n}\n",
                                 "line 3: this double quote has no partner on its line"}),
    RowName());

TEST_F(LoadoutFrom, CheckSaysWhetherThereIsAnythingToReport) {
    const auto clean = Run({"check", tidy});
    EXPECT_EQ(clean.code, ExitSuccess);
    EXPECT_EQ(clean.out, "2 weapon and 1 item spawn points; 0 findings\n");
    EXPECT_EQ(clean.err, "");

    const auto shared = Run({"check", untidy});
    EXPECT_EQ(shared.code, ExitFindings);
    // The two spawn points named "twin" make one finding, not two, and the empty name makes the
    // other.
    EXPECT_EQ(shared.out, "2 weapon spawn points share the uniquename \"twin\"\n"
                          "1 item spawn point has an empty uniquename\n"
                          "2 weapon and 1 item spawn points; 2 findings\n");

    const auto withFile = Run({"check", tidy, "--from", hand});
    EXPECT_EQ(withFile.code, ExitFindings);
    EXPECT_EQ(withFile.out, "line 5: weapon spawn point \"yard 2\" is not in the map\n"
                            "weapon spawn point \"yard\" is new since this loadout: not in the "
                            "file, it keeps its values\n"
                            "2 weapon and 1 item spawn points, 2 set from the loadout; 2 "
                            "findings\n");
    EXPECT_EQ(withFile.err, "");

    // No --set is given, yet the count of 3 below shows that spawn points left at their defaults
    // are saved too. Left out, they would be reported as new.
    const auto saved = Run({"loadout", tidy});
    const auto fits = Run({"check", tidy, "--from", dir.Write("saved.txt", saved.out)});
    EXPECT_EQ(fits.code, ExitSuccess);
    EXPECT_EQ(fits.out, "2 weapon and 1 item spawn points, 3 set from the loadout; 0 findings\n");

    // An entity that is no spawn point. This case has its own exit code, apart from a map with
    // nothing to report.
    const auto empty = Run({"check", dir.Write("empty.vmf", Entity("light", "lamp"))});
    EXPECT_EQ(empty.code, ExitNoSpawners);
    EXPECT_EQ(empty.err, "No qm_entites found.\n");
}

TEST_F(LoadoutFrom, ScanWarnsOfEmptyAndSharedNamesOnStandardError) {
    const auto run = Run({"scan", untidy});
    EXPECT_EQ(run.code, ExitSuccess);
    // The item without a name prints as an empty line, which is why the text ends in two LFs.
    EXPECT_EQ(run.out, "WeaponSpawns - 2\ntwin\ntwin\nItemSpawns - 1\n\n");
    EXPECT_EQ(run.err, "warning: 2 weapon spawn points share the uniquename \"twin\"\n"
                       "warning: 1 item spawn point has an empty uniquename\n");
    const auto json = Run({"scan", untidy, "--json"});
    EXPECT_EQ(json.code, ExitSuccess);
    EXPECT_EQ(json.err, run.err);
    EXPECT_EQ(Run({"scan", tidy}).err, "");
}

TEST_F(LoadoutFrom, NamesWithControlBytesArePrintedSafely) {
    // The name holds a real ESC byte; the escape \x1b ends at "[" because that is no hex digit. It
    // is used twice so that check has a finding that prints it.
    const auto map = dir.Write("odd.vmf", Entity("qm_weaponspawner", "a\x1b[31m") +
                                              Entity("qm_weaponspawner", "a\x1b[31m"));
    const auto run = Run({"check", map});
    // ESC must come out as the four characters \x1B, or printing the name would turn a terminal's
    // text red.
    EXPECT_EQ(run.out, "2 weapon spawn points share the uniquename \"a\\x1B[31m\"\n"
                       "2 weapon and 0 item spawn points; 1 finding\n");
}

} // namespace
} // namespace tambrix::cli::test
