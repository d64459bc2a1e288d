/*
 * Checks DeviceManager, the single instance that answers card lookups for the current target and
 * card set: card and code pictures, codes, input rects, tab and atlas images, and per-target
 * settings. Lookups given an explicit set use that set; otherwise they use the current cardSet. An
 * index or set outside the catalogue yields an empty string, a default CardCode or empty rects.
 * Most tests use CardsFixture, which starts at jam, basic and Japanese and calls init()
 * afterwards; the first test relies on init() alone to undo its changes.
 */
#include "CardsFixture.h"

#include <functional>

using DeviceManagerTest = CardsFixture;

// A plain TEST, not the fixture: it disturbs the shared instance itself and counts on init() to
// put target and cardSet back to 0.
TEST(DeviceManager, OneInstanceThatStartsAtJamAndBasic) {
    DeviceManager* devices = DeviceManager::getInstance();
    EXPECT_EQ(devices, DeviceManager::getInstance());
    devices->target = 1;
    devices->cardSet = 2;
    EXPECT_TRUE(devices->init());
    EXPECT_EQ(devices->target, 0);
    EXPECT_EQ(devices->cardSet, 0);
}

// Japanese: no path is redirected, so these are the catalogue's own paths.
TEST_F(DeviceManagerTest, CatalogueSpotChecks) {
    struct Case {
        const char* what;
        Target target;
        CardSet cardSet;
        // A std::function lets each row call a different getter; the generic lambdas bind the
        // const DeviceManager& that is passed in.
        std::function<std::string(const DeviceManager&)> lookup;
        std::string expected;
    };
    // A second argument selects the card set (0 basic, 1 paprika, 2 full); one-argument calls use
    // the current set. A tab image ends in "_on" only when its set is current, and the number
    // atlas depends only on the target.
    const Case cases[] = {
        {"paprika picture", Target::jam, CardSet::basic, [](auto& d) { return d.getCardPicture(0, 1); },
         "res/cards/pap/r_pap_forward.png"},
        {"paprika code picture, jam", Target::jam, CardSet::basic,
         [](auto& d) { return d.getCodePicture(0, 1); }, "res/cards/pap/jam/r_out33_jam.png"},
        {"paprika code picture, latte", Target::latte, CardSet::basic,
         [](auto& d) { return d.getCodePicture(14, 1); }, "res/cards/pap/latte/r_pwm4_60_latte.png"},
        {"waita code picture", Target::jam, CardSet::basic, [](auto& d) { return d.getCodePicture(2, 2); },
         "res/cards/full/jam/r_waita_jam.png"},
        {"wait_any picture", Target::latte, CardSet::basic, [](auto& d) { return d.getCardPicture(2, 2); },
         "res/cards/full/r_wait_any.png"},
        {"basic code picture, latte", Target::latte, CardSet::basic,
         [](auto& d) { return d.getCodePicture(0, 0); }, "res/cards/basic/latte/r_led1_latte.png"},
        {"current set, last card", Target::jam, CardSet::basic, [](auto& d) { return d.getCardPicture(5); },
         "res/cards/basic/r_loop_inf_end.png"},
        {"current set, past the end", Target::jam, CardSet::basic,
         [](auto& d) { return d.getCardPicture(6); }, ""},
        {"current set full, last card", Target::jam, CardSet::full,
         [](auto& d) { return d.getCardPicture(21); }, "res/cards/full/r_out6_off.png"},
        {"negative index", Target::jam, CardSet::full, [](auto& d) { return d.getCardPicture(-1); }, ""},
        {"full past the end", Target::jam, CardSet::basic, [](auto& d) { return d.getCardPicture(22, 2); },
         ""},
        {"code picture past the end", Target::latte, CardSet::basic,
         [](auto& d) { return d.getCodePicture(15, 1); }, ""},
        {"card set outside the catalogue", Target::jam, CardSet::basic,
         [](auto& d) { return d.getCardPicture(0, 3); }, ""},
        {"tab of the current set", Target::jam, CardSet::paprika,
         [](auto& d) { return d.getCardSetButtonImage(1); }, "res/cards/r_paprika_on.png"},
        {"tab of another set", Target::jam, CardSet::basic,
         [](auto& d) { return d.getCardSetButtonImage(1); }, "res/cards/r_paprika_off.png"},
        {"basic tab, current", Target::latte, CardSet::basic,
         [](auto& d) { return d.getCardSetButtonImage(0); }, "res/cards/r_basic_on.png"},
        {"full tab, current", Target::jam, CardSet::full, [](auto& d) { return d.getCardSetButtonImage(2); },
         "res/cards/r_full_on.png"},
        {"full tab, not current", Target::jam, CardSet::paprika,
         [](auto& d) { return d.getCardSetButtonImage(2); }, "res/cards/r_full_off.png"},
        {"jam number atlas", Target::jam, CardSet::basic, [](auto& d) { return d.getNumberAtlas(); },
         "res/r_input_num_jam_l.png"},
        {"latte number atlas", Target::latte, CardSet::basic, [](auto& d) { return d.getNumberAtlas(); },
         "res/r_input_num_latte_l.png"},
    };
    for (const Case& c : cases) {
        useTarget(c.target);
        // Each row sets its own target and set, so rows do not depend on one another; TearDown's
        // init() resets the instance after the last row.
        devices->cardSet = static_cast<int>(c.cardSet);
        EXPECT_EQ(c.lookup(*devices), c.expected) << c.what;
    }
}

TEST_F(DeviceManagerTest, CardsOutsideTheCatalogueGetDefaults) {
    // The defaults that every out-of-catalogue lookup must return.
    const CardCode defaults;
    EXPECT_EQ(defaults.kind, 0);
    EXPECT_EQ(defaults.text, "");
    EXPECT_EQ(defaults.delayMs, -1);
    EXPECT_TRUE(defaults.appendNewline);
    EXPECT_TRUE(defaults.echo);
    EXPECT_EQ(defaults.placeholder, "");
    EXPECT_EQ(defaults.scale, 1.0f);

    // Pairs of (index, set): one past each set's end (6, 15, 22), a large index, a negative index,
    // and sets 3 and -1.
    const std::pair<int, int> outside[] = {{99, 0}, {6, 0}, {15, 1}, {22, 2}, {-1, 2}, {0, 3}, {0, -1}};
    for (const Target target : {Target::jam, Target::latte}) {
        useTarget(target);
        for (const auto& [index, set] : outside) {
            SCOPED_TRACE(testing::Message() << "index " << index << ", set " << set);
            EXPECT_EQ(devices->getCardCode(index, set), defaults);
            EXPECT_TRUE(devices->getInputRects(index, set).empty());
            EXPECT_EQ(devices->getCodePicture(index, set), "");
        }
        // In-range cards still differ: basic card 0 has no boxes, while full card 8 has three on
        // either target.
        EXPECT_TRUE(devices->getInputRects(0, 0).empty());
        EXPECT_EQ(devices->getInputRects(8, 2).size(), 3u);
    }
}

// Newline, separator, line numbering, default delay and stop code all switch with the target.
TEST_F(DeviceManagerTest, LookupsFollowTheCurrentTarget) {
    useTarget(Target::latte);
    EXPECT_EQ(devices->getCardCode(0, 0).text, "led(1);");
    EXPECT_EQ(devices->getInputRects(8, 2)[2], (InputRect{-37, -9, 15, 20}));
    EXPECT_EQ(devices->getDefaultDelay(), 5);
    EXPECT_EQ(devices->getNewline(), "\n");
    EXPECT_EQ(devices->getSeparator(), "");
    EXPECT_FALSE(devices->usesLineNumbers());
    EXPECT_EQ(devices->getStopCode().text, "ms\nout(0)\nexit()\n");

    useTarget(Target::jam);
    EXPECT_EQ(devices->getCardCode(0, 0).text, "LED 1");
    EXPECT_EQ(devices->getInputRects(8, 2)[2], (InputRect{-77, 0, 20, 20}));
    EXPECT_EQ(devices->getDefaultDelay(), 50);
    EXPECT_EQ(devices->getNewline(), "\r\n");
    EXPECT_EQ(devices->getSeparator(), ":");
    EXPECT_TRUE(devices->usesLineNumbers());
    EXPECT_EQ(devices->getStopCode().text, "\nOUT0\n");
}

// Changing the returned CardCode or vector leaves the stored ones alone, as the second lookups
// show.
TEST_F(DeviceManagerTest, LookupsHandOutCopies) {
    CardCode code = devices->getCardCode(0, 0);
    code.text = "changed";
    std::vector<CardCode> prologue = devices->getPrologue();
    prologue.clear();
    EXPECT_EQ(devices->getCardCode(0, 0).text, "LED 1");
    // The fixture starts on jam, whose prologue has one entry.
    EXPECT_EQ(devices->getPrologue().size(), 1u);
}

// Card and tab images go through the language's redirection; the number atlas does not.
TEST_F(DeviceManagerTest, ImagesAreRedirectedForEnglishOnly) {
    // Written as file.csv, the list of images the language may redirect. The number atlas is
    // listed but still never redirected.
    const std::string listed = "res/cards/basic/r_loop_inf_end.png\n"
                               "res/cards/r_paprika_on.png\n"
                               "res/cards/full/jam/r_waita_jam.png\n"
                               "res/r_input_num_jam_l.png\n";
    struct Case {
        const char* locale;
        std::string picture, tabOn, tabOff, jamCodePicture, latteCodePicture, atlas;
    };
    // Here ja_JP keeps every path, while en_US and fr_FR swap res/ for res_en/ on listed paths
    // only. The paprika off tab and the latte code picture are not listed, so they keep res/.
    const Case cases[] = {
        {"ja_JP", "res/cards/basic/r_loop_inf_end.png", "res/cards/r_paprika_on.png",
         "res/cards/r_paprika_off.png", "res/cards/full/jam/r_waita_jam.png",
         "res/cards/full/latte/r_waita_latte.png", "res/r_input_num_jam_l.png"},
        {"en_US", "res_en/cards/basic/r_loop_inf_end.png", "res_en/cards/r_paprika_on.png",
         "res/cards/r_paprika_off.png", "res_en/cards/full/jam/r_waita_jam.png",
         "res/cards/full/latte/r_waita_latte.png", "res/r_input_num_jam_l.png"},
        {"fr_FR", "res_en/cards/basic/r_loop_inf_end.png", "res_en/cards/r_paprika_on.png",
         "res/cards/r_paprika_off.png", "res_en/cards/full/jam/r_waita_jam.png",
         "res/cards/full/latte/r_waita_latte.png", "res/r_input_num_jam_l.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // useLanguage rewrites file.csv in the temp directory on the search path and reloads, so
        // each row sees only its own locale and list.
        useLanguage(c.locale, listed);
        useTarget(Target::jam);
        devices->cardSet = static_cast<int>(CardSet::basic);
        EXPECT_EQ(devices->getCardPicture(5), c.picture);
        EXPECT_EQ(devices->getCardSetButtonImage(1), c.tabOff);
        devices->cardSet = static_cast<int>(CardSet::paprika);
        EXPECT_EQ(devices->getCardSetButtonImage(1), c.tabOn);
        EXPECT_EQ(devices->getCodePicture(2, 2), c.jamCodePicture);
        EXPECT_EQ(devices->getNumberAtlas(), c.atlas);
        useTarget(Target::latte);
        EXPECT_EQ(devices->getCodePicture(2, 2), c.latteCodePicture);
    }
}
