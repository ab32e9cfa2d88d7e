/*
 * Builds zip archives for tests in two ways. writeZip passes a list of items to libzip and stores
 * them uncompressed. writeZerosZip lays out the format by hand: it deflates a run of zeros once
 * and repeats the result in each entry, so a small file unpacks to count times bytes. Both report
 * trouble through fatal gtest assertions, which leave the function but not its caller.
 */
#include <testkit/ZipWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

namespace testkit {

void writeZip(const std::filesystem::path& file, const std::vector<ZipItem>& items) {
    std::error_code folderError;
    // The error is dropped because opening the file fails next if the folder is not there.
    std::filesystem::create_directories(file.parent_path(), folderError);
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (auto& item : items) {
        // A trailing slash marks a folder; such an item's data and symlink flag are not used.
        if (!item.name.empty() && item.name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, item.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << item.name;
            continue;
        }
        // The final 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
        // items must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, item.data.data(), item.data.size(), 0);
        ASSERT_NE(source, nullptr);
        zip_int64_t index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << item.name;
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // Unix keeps the file mode in the upper 16 bits: S_IFLNK | 0777 is 0xA1FF, stored as
        // 0xA1FF0000. The item's data is then the link's target.
        if (item.symlink)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // libzip writes the archive here, so write errors show up only now.
    ASSERT_EQ(zip_close(archive), 0);
}

namespace {

// Zip numbers are little-endian: put32 of 0x04034b50 gives the bytes 50 4b 03 04.
void put16(std::string& out, unsigned value) {
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

void writeZerosZip(const std::filesystem::path& file, int count, std::uint64_t bytes) {
    // The size fields below are 32 bits wide.
    ASSERT_LT(bytes, std::uint64_t(1) << 32) << "no ZIP64 here";
    // One raw deflate stream of the zeros, fed a mebibyte at a time, and their CRC.
    const std::vector<unsigned char> zeros(1 << 20, 0);
    z_stream stream{};
    // Negative window bits select raw deflate without a zlib header, the form zip entries hold.
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string deflated;
    std::vector<unsigned char> out(1 << 16);
    uLong crc = crc32(0, nullptr, 0);
    for (std::uint64_t left = bytes;;) {
        const auto chunk = std::size_t(std::min<std::uint64_t>(left, zeros.size()));
        left -= chunk;
        crc = crc32(crc, zeros.data(), uInt(chunk));
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = uInt(chunk);
        // 2.5 MiB takes three rounds, the third with Z_FINISH. For 0 bytes the first round already
        // finishes, with an empty chunk, and still yields a complete stream.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // A full output buffer may mean more is pending, so deflate runs again until it leaves
        // room.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            status = deflate(&stream, flush);
            deflated.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH) {
            ASSERT_EQ(status, Z_STREAM_END);
            break;
        }
    }
    deflateEnd(&stream);

    std::string archive, directory;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "zeros-" + std::to_string(i);
        // Taken before the local header is appended, since the central record must point at that
        // header's start.
        const auto offset = std::uint32_t(archive.size());
        // Local and central records share most fields in the same order, so one lambda writes
        // both. CRC and sizes are already known, so they stand in the header and no data
        // descriptor follows.
        const auto header = [&](std::string& to, bool central) {
            put32(to, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(to, 20); // made by
            put16(to, 20);     // needed to extract
            put16(to, 0);      // flags
            put16(to, 8);      // deflated
            put16(to, 0);      // time
            put16(to, 0x21);   // date: 1 January 1980
            put32(to, std::uint32_t(crc));
            put32(to, std::uint32_t(deflated.size()));
            put32(to, std::uint32_t(bytes));
            put16(to, unsigned(name.size()));
            put16(to, 0); // extra
            if (central) {
                put16(to, 0); // comment
                put16(to, 0); // disk
                put16(to, 0); // internal attributes
                put32(to, 0); // external attributes
                put32(to, offset);
            }
            to += name;
        };
        header(archive, false);
        archive += deflated;
        header(directory, true);
    }
    // Must be read before the directory is appended, as the end record gives where it starts.
    const auto directoryOffset = std::uint32_t(archive.size());
    archive += directory;
    put32(archive, 0x06054b50);
    // Two disk numbers, then the entries on this disk and in total, equal as there is one disk;
    // the last field is the comment length.
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, unsigned(count));
    put16(archive, unsigned(count));
    put32(archive, std::uint32_t(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);

    std::error_code folderError;
    std::filesystem::create_directories(file.parent_path(), folderError);
    std::ofstream written(file, std::ios::binary | std::ios::trunc);
    written.write(archive.data(), std::streamsize(archive.size()));
    ASSERT_TRUE(written.good()) << file;
}

} // namespace testkit
