#include "ui/services/ImageTable.h"

#include <KorvidanImages.h>

#include <gtest/gtest.h>

namespace image_table_test
{

struct ExpectedImage
{
    int id;
    int normalWidth, normalHeight;
    int doubleWidth, doubleHeight;
};

const ExpectedImage expectedImages[] = {
    { 0, 913, 722, 1826, 1444 },
    { 1, 287, 722, 574, 1444 },
    { 3, 1826, 1444, 2174, 1719 },
    { 4, 574, 1444, 681, 1719 },
    { 5, 180, 55, 360, 109 },
    { 6, 921, 294, 921, 294 },
    { 7, 43, 113, 85, 226 },
    { 8, 85, 226, 85, 226 },
    { 9, 61, 24, 120, 46 },
    { 10, 87, 24, 172, 46 },
    { 11, 107, 24, 214, 46 },
    { 48, 186, 372, 372, 744 },
    { 49, 372, 744, 558, 1116 },
};

class ImageTableSets : public ::testing::TestWithParam<double>
{
};

TEST_P (ImageTableSets, EveryIdDecodesAtItsSizeWithTheSetsFlag)
{
    const double scale = GetParam();
    const bool doubleSet = scale == 2.0;
    korvix::ImageTable table (scale);
    table.loadEmbeddedImages();

    EXPECT_EQ (table.isDoubleResolution(), doubleSet);
    for (const auto& e : expectedImages)
    {
        SCOPED_TRACE (e.id);
        const auto& image = table.get (e.id);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), doubleSet ? e.doubleWidth : e.normalWidth);
        EXPECT_EQ (image.getHeight(), doubleSet ? e.doubleHeight : e.normalHeight);
        EXPECT_EQ (korvix::isHighResolutionImage (image), doubleSet);
    }
    for (int missing : { 2, 12, -1, 50 })
        EXPECT_TRUE (table.get (missing).isNull()) << missing;

    // The left background sits where the layout wants it in either set.
    korvix::ResizingImageComponent left;
    left.setImageAt (0, table.get (1));
    EXPECT_EQ (left.getBounds(), juce::Rectangle<int> (0, 0, 287, 722));
}

// 1.5 is not exactly 2.0, so it keeps the normal set.
INSTANTIATE_TEST_SUITE_P (Scales, ImageTableSets, ::testing::Values (1.0, 1.5, 2.0));

TEST (ImageTable, OneFileServesTheIdsThatShareIt)
{
    korvix::ImageTable doubleSet (2.0);
    doubleSet.loadEmbeddedImages();
    EXPECT_EQ (doubleSet.get (7), doubleSet.get (8)); // same pixel data, decoded once
    EXPECT_NE (doubleSet.get (0), doubleSet.get (3));
}

// The normal set's 3 and the double set's 0 are one cached picture; two tables of different sets
// alive at once must each keep their own flag on it.
TEST (ImageTable, TablesOfBothSetsKeepTheirFlagsOnASharedPicture)
{
    korvix::ImageTable normal (1.0);
    normal.loadEmbeddedImages();
    korvix::ImageTable doubleSet (2.0);
    doubleSet.loadEmbeddedImages();

    EXPECT_FALSE (korvix::isHighResolutionImage (normal.get (3)));
    EXPECT_FALSE (korvix::isHighResolutionImage (normal.get (4)));
    EXPECT_TRUE (korvix::isHighResolutionImage (doubleSet.get (0)));
    EXPECT_TRUE (korvix::isHighResolutionImage (doubleSet.get (1)));
    EXPECT_EQ (normal.get (3).getWidth(), doubleSet.get (0).getWidth());
}

TEST (ImageTable, AddMarksAndReplaces)
{
    korvix::ImageTable table (2.0);
    juce::Image first (juce::Image::ARGB, 4, 4, true);
    juce::Image second (juce::Image::ARGB, 8, 2, true);
    table.add (5, first);
    table.add (5, second);
    EXPECT_EQ (table.get (5), second);
    EXPECT_TRUE (korvix::isHighResolutionImage (second));
    table.add (6, {}); // a null image stays null and unmarked
    EXPECT_TRUE (table.get (6).isNull());
}

// Embedded images are decoded when first asked for; an image added before that (a test's own
// background) must win over the file, and loading the files again must win over an added one.
TEST (ImageTable, AddedAndEmbeddedImagesReplaceEachOtherInOrder)
{
    korvix::ImageTable table (1.0);
    table.loadEmbeddedImages();
    juce::Image own (juce::Image::ARGB, 3, 3, true);
    table.add (3, own);
    EXPECT_EQ (table.get (3), own);

    table.loadEmbeddedImages();
    EXPECT_EQ (table.get (3).getWidth(), 1826);
    EXPECT_FALSE (korvix::isHighResolutionImage (table.get (3)));
}

void expectSamePicture (const juce::Image& ours, const juce::Image& framework)
{
    ASSERT_TRUE (ours.isValid());
    ASSERT_TRUE (framework.isValid());
    EXPECT_EQ (ours.getFormat(), framework.getFormat());
    ASSERT_EQ (ours.getBounds(), framework.getBounds());
    EXPECT_EQ ((bool) ours.getProperties()->getWithDefault ("originalImageHadAlpha", -1),
               (bool) framework.getProperties()->getWithDefault ("originalImageHadAlpha", -1));
    const juce::Image::BitmapData a (ours, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (framework, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.height; ++y)
        ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (a.width * a.pixelStride)), 0) << "row " << y;
}

juce::Image decodedByTheFramework (const void* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    return juce::PNGImageFormat().decodeImage (in);
}

// The editor's pictures are decoded row by row into the image; every pixel must be what the
// framework's decoder gives (premultiplied alpha, opaque pictures without an alpha channel).
TEST (DecodePng, GivesTheFrameworksPixels)
{
    for (int i = 0; i < KorvidanImages::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (KorvidanImages::originalFilenames[i]);
        int size = 0;
        const auto* data = KorvidanImages::getNamedResource (KorvidanImages::namedResourceList[i], size);
        expectSamePicture (korvix::decodePng (data, (size_t) size), decodedByTheFramework (data, (size_t) size));
    }

    // An opaque picture and a translucent one, as the framework writes them (RGB and RGBA).
    for (auto format : { juce::Image::RGB, juce::Image::ARGB })
    {
        juce::Image source (format, 37, 11, true);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 37; ++x)
                source.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 23), (juce::uint8) (x * y), (juce::uint8) (x * 7 + y)));
        juce::MemoryOutputStream png;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (source, png));
        SCOPED_TRACE (format);
        expectSamePicture (korvix::decodePng (png.getData(), png.getDataSize()), decodedByTheFramework (png.getData(), png.getDataSize()));
    }
}

TEST (DecodePng, DamagedFilesGiveANullImage)
{
    int size = 0;
    const auto* data = KorvidanImages::getNamedResource (KorvidanImages::namedResourceList[0], size);
    for (const size_t length : { (size_t) 0, (size_t) 8, (size_t) 40, (size_t) size / 2, (size_t) size - 20 })
        EXPECT_TRUE (korvix::decodePng (data, length).isNull()) << length;

    juce::MemoryBlock flipped (data, (size_t) size);
    for (size_t i = 200; i < flipped.getSize(); i += 97)
        flipped[i] = (char) ~flipped[i];
    EXPECT_TRUE (korvix::decodePng (flipped.getData(), flipped.getSize()).isNull());
    const char text[] = "not a picture at all";
    EXPECT_TRUE (korvix::decodePng (text, sizeof (text)).isNull());
}

TEST (ImageTable, HighResolutionNeedsTheBoolPropertyTrue)
{
    EXPECT_FALSE (korvix::isHighResolutionImage (juce::Image()));

    juce::Image plain (juce::Image::RGB, 2, 2, false);
    EXPECT_FALSE (korvix::isHighResolutionImage (plain));

    juce::Image marked (juce::Image::RGB, 2, 2, false);
    marked.getProperties()->set ("2xResolution", false);
    EXPECT_FALSE (korvix::isHighResolutionImage (marked));
    marked.getProperties()->set ("2xResolution", true);
    EXPECT_TRUE (korvix::isHighResolutionImage (marked));
}

TEST (ResizingImageComponent, SizeIsHalvedForDoubleResolutionAndPlacementKept)
{
    korvix::ResizingImageComponent c;
    c.setImagePlacement (juce::RectanglePlacement::stretchToFit);

    juce::Image odd (juce::Image::ARGB, 121, 47, true);
    c.setImageAt (30, odd);
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (30, 0, 121, 47));

    odd.getProperties()->set ("2xResolution", true);
    c.setImageAt (30, odd);
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (30, 0, 60, 23)); // truncated halves
    EXPECT_EQ (c.getImagePlacement(), juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit));
    EXPECT_EQ (c.getImage(), odd);

    // A missing image moves the component but keeps its size.
    c.setImageAt (5, {});
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (5, 0, 60, 23));
    EXPECT_TRUE (c.getImage().isNull());
}

} // namespace image_table_test
