#include "store/engine_keywords.h"
#include "store/property_bag.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(EngineKeywordsTest, KeywordsAreKeptInTheBagBesideWhatWasThere) {
    cData bag;
    bag.SetData("URL", "https://example.com/");
    const QString old = EncodeFormData(bag);
    // A bag from before keywords: none, and the rest untouched when some are added.
    EXPECT_TRUE(EngineKeywords(old).isEmpty());
    EXPECT_TRUE(EngineKeywords(QString()).isEmpty());
    const QString with = WithEngineKeywords(old, {" W ", "wiki pedia", "w", "", "Éd"});
    EXPECT_EQ(EngineKeywords(with), (QStringList{"w", "wiki", "pedia", "éd"}));
    EXPECT_EQ(DecodeFormData(with).GetData("URL"), "https://example.com/");
    EXPECT_TRUE(EngineKeywords(WithEngineKeywords(with, {})).isEmpty());
}

}  // namespace
}  // namespace kv
