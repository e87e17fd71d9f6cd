// Every PNG the machine has under /usr/share/icons (an even sample of at most
// 300) loads, and holds exactly what libpng's simplified API decodes.
#include "Exception.h"
#include "Image.h"
#include "PngFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace Fovix;

namespace {

// Walks the folder tree depth first. A folder that cannot be opened is skipped silently, and lstat
// with the link check skips symbolic links, so linked folders are never followed. Only regular
// files ending in lower-case .png are collected.
void collectPngs(const std::string& folder, std::vector<std::string>& found) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        if (S_ISDIR(st.st_mode))
            collectPngs(path, found);
        else if (S_ISREG(st.st_mode) && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
            found.push_back(path);
    }
    closedir(dir);
}

std::vector<std::string> sample() {
    std::vector<std::string> all;
    collectPngs("/usr/share/icons", all);
    // Sorting makes the sample the same on every run. With more than 300 files, entry i * size /
    // 300 is taken, so 900 files give indices 0, 3, 6 and so on up to 897.
    std::sort(all.begin(), all.end());
    const size_t limit = 300;
    if (all.size() <= limit)
        return all;
    std::vector<std::string> picked;
    for (size_t i = 0; i < limit; ++i)
        picked.push_back(all[i * all.size() / limit]);
    return picked;
}

}  // namespace

TEST(ImageIcons, LoadAsLibpngsSimplifiedApiDecodesThem) {
    const std::vector<std::string> files = sample();
    if (files.empty())
        GTEST_SKIP() << "no PNG under /usr/share/icons";
    int checked = 0;
    for (const std::string& file : files) {
        Image img;
        try {
            img.load(file);
        } catch (const Exception& e) {
            // A failed load is reported and that file skipped, so one bad icon does not hide the
            // results for the others.
            ADD_FAILURE() << file << ": " << e.to_s();
            continue;
        }
        png_uint_32 width = 0, height = 0;
        const std::vector<png_byte> reference = PngFiles::decodeSimplified(
            file, PngFiles::simplifiedFormat(img.getPixelComponents()), &width, &height);
        ASSERT_FALSE(reference.empty()) << file;
        EXPECT_EQ(img.getWidth(), width) << file;
        EXPECT_EQ(img.getHeight(), height) << file;
        EXPECT_TRUE(PngFiles::topDownBytes(img) == reference) << file;
        ++checked;
    }
    // The number of files checked is recorded as a property in the test's XML output.
    RecordProperty("files", checked);
    std::cout << checked << " icons checked\n";
}
