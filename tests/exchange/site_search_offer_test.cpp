/*
 * Checks SiteSearchOffer against a local HTTP server. PageLoaded takes the search description
 * links found on a page and offers a web one, Take fetches that description and its image, and the
 * offer answers with Ready carrying EngineFields or Failed carrying a message. TakeFrom runs a
 * nested event loop until one of these signals arrives, so each test reads as a plain call.
 */
#include "exchange/site_search_offer.h"

#include "icons/icon_fixtures.h"
#include "store/icon_conversions.h"
#include "support/http_server.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using kv::SiteSearchOffer;

// The ShortName holds an escaped ampersand, which the tests expect back as "Local & Co". The image
// element is spliced in unchanged.
QByteArray Description(const QByteArray& image) {
    return "<OpenSearchDescription>"
           "<ShortName>Local &amp; Co</ShortName>"
           "<Url type=\"text/html\" template=\"http://127.0.0.1/find?q={searchTerms}\"/>" +
           image + "</OpenSearchDescription>";
}

class SiteSearchOfferTest : public testing::Test {
protected:
    // Joins the server's base address and `path`, e.g. "/os.xml" gives the full address on
    // 127.0.0.1.
    QString Url(const char* path) const { return server.BaseUrl().toString() + path; }

    // Offers `path`, takes it and gives the engine, or the failure as the engine's name.
    kv::EngineFields TakeFrom(const char* path) {
        offer.PageLoaded(QStringList{Url(path)});
        EXPECT_TRUE(offer.HasOffer());
        QSignalSpy ready(&offer, &SiteSearchOffer::Ready);
        QSignalSpy failed(&offer, &SiteSearchOffer::Failed);
        QEventLoop answered;
        QObject::connect(&offer, &SiteSearchOffer::Ready, &answered, &QEventLoop::quit);
        QObject::connect(&offer, &SiteSearchOffer::Failed, &answered, &QEventLoop::quit);
        // Only a guard against a hang; the downloads have their own deadline.
        QTimer::singleShot(60000, &answered, &QEventLoop::quit);
        // "fallback" is the icon the engine keeps when its image cannot be fetched, as the second
        // half of the first test checks.
        offer.Take("fallback");
        answered.exec();
        // Exactly one answer is expected; neither would mean only the 60 s guard ended the loop.
        EXPECT_EQ(ready.size() + failed.size(), 1);
        if (!failed.isEmpty()) {
            kv::EngineFields failure;
            // Puts the failure message into the name, so a test can check success and failure
            // through one field.
            failure.name = "failed: " + failed.first().first().toString();
            return failure;
        }
        return ready.first().first().value<kv::EngineFields>();
    }

    kvtest::LocalHttpServer server;
    SiteSearchOffer offer;
};

TEST_F(SiteSearchOfferTest, FetchesTheDescriptionAndItsIcon) {
    server.SetPage("/os.xml", Description("<Image>" + Url("/icon.png").toUtf8() + "</Image>"),
                   "application/opensearchdescription+xml");
    server.SetPage("/icon.png", kvtest::PictureFile(kvtest::RedOverBlue(16), "png"), "image/png");
    const kv::EngineFields engine = TakeFrom("/os.xml");
    EXPECT_EQ(engine.name, "Local & Co");
    EXPECT_EQ(engine.data1, "http://127.0.0.1/find?q=%^#*)(!*@^$*");
    EXPECT_TRUE(kvtest::IsRedOverBlue(kv::BlobToPicture(engine.icon)));

    // An icon that cannot be fetched leaves the engine its fallback.
    server.SetPage("/os2.xml", Description("<Image>" + Url("/missing.png").toUtf8() + "</Image>"));
    // Serves an empty body as the image, which counts as an icon that cannot be fetched.
    server.SetPage("/missing.png", "", "image/png");
    EXPECT_EQ(TakeFrom("/os2.xml").icon, "fallback");
}

TEST_F(SiteSearchOfferTest, BadOrHugeDescriptionsFailWithAReason) {
    server.SetPage("/bad.xml", "<OpenSearchDescription><ShortName>x</Short",
                   "application/opensearchdescription+xml");
    EXPECT_TRUE(
        TakeFrom("/bad.xml")
            .name.startsWith(
                "failed: The site's search cannot be added. The description is not well-formed"));
    // Pads the description past 300 KiB. The expected message is the one about fetching, not about
    // the description being malformed.
    server.SetPage("/huge.xml",
                   Description("<Description>" + QByteArray(300 * 1024, 'x') + "</Description>"));
    EXPECT_TRUE(TakeFrom("/huge.xml")
                    .name.startsWith("failed: The site's search description could not be fetched"));
}

TEST_F(SiteSearchOfferTest, OnlyWebAddressesAreOfferedAndANewPageDropsTheOffer) {
    QSignalSpy changed(&offer, &SiteSearchOffer::OfferChanged);
    // file: and javascript: addresses give no offer. In the next call the data: link is passed
    // over and the http one is offered.
    offer.PageLoaded(QStringList{"file:///etc/passwd", "javascript:1"});
    EXPECT_FALSE(offer.HasOffer());
    offer.PageLoaded(QStringList{"data:text/xml,x", Url("/os.xml")});
    EXPECT_EQ(offer.Offered(), QUrl(Url("/os.xml")));
    offer.PageLeft();
    EXPECT_FALSE(offer.HasOffer());
    // The first call offered nothing and emitted nothing. So exactly two changes follow: true when
    // the http link is offered, false on PageLeft.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_TRUE(changed[0][0].toBool());
    EXPECT_FALSE(changed[1][0].toBool());
}

}  // namespace
