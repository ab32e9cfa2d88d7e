#include <testkit/ZipWriter.h>

#include <gtest/gtest.h>

#include <system_error>

#include <sys/stat.h>
#include <zip.h>

namespace testkit {

void writeZip(const std::filesystem::path& file, const std::vector<ZipItem>& items) {
    std::error_code folderError;
    std::filesystem::create_directories(file.parent_path(), folderError);
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (auto& item : items) {
        if (!item.name.empty() && item.name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << item.name;
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, item.data.data(), item.data.size(), 0);
        ASSERT_NE(source, nullptr);
        zip_int64_t index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << item.name;
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (item.symlink)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

} // namespace testkit
