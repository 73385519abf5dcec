// Times the worst-case inputs of the resource-bound tests and records their
// peak memory: each case runs in a child process, so the peak resident set
// (getrusage) is that case's alone. Cases named "#N ..." are the reproducers
// of the hostile-input hunt, built here at full size; the OCR cases run
// stand-in programs with SCRIVEX_OCR_TIMEOUT=3 so that a hang costs seconds.
// Each child's address space is capped (--memory-limit, default 4096 MiB),
// so a case that would take the machine's memory fails instead.
//   adversarial_bench [--timeout SECONDS] [--memory-limit MIB] [CASE ...]   (default: every case)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/openxml/zip_reader.hpp"
#include "core/pdf/extract_pdf.hpp"
#include "core/scrivex.hpp"
#include "tests/core/adversarial_inputs.hpp"

namespace {

namespace adv = scrivex_core::adversarial;
namespace fs = std::filesystem;

// What a case reports: the size of its input and how the call ended.
struct Outcome {
  // Length of the input as built, compressed where it was compressed. It is 0 for load_special,
  // whose path is created rather than written.
  std::size_t input_bytes = 0;
  // Either "ok, ..." with a size, the library error's display text, or the bad_alloc note.
  std::string result;
};

// `name` is matched exactly against the command-line arguments in main.
struct Case {
  const char* name;
  // Runs only inside the forked child, so environment variables and rlimits that a case sets do
  // not reach later cases.
  std::function<Outcome(const fs::path& folder)> run;  // builds the input, then makes the one timed call
};

std::string write_file(const fs::path& path, const std::string& data) {
  // The temporary stream is destroyed at the end of this statement, which closes and flushes the
  // file before the path is handed to the loader.
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  return path.string();
}

std::string api_result(const scrivex_core::ApiResult& result) {
  // A success reports only the size of the JSON, not its content.
  return result ? "ok, " + std::to_string(result.value().size()) + " bytes of JSON"
                : result.error().display();
}

std::string pdf_result(const scrivex_core::Result<scrivex_core::ir::Document>& result) {
  if (!result) return result.error().display();
  std::size_t warnings = 0;
  // Counts warnings across all pages.
  for (const auto& page : result.value().pages) warnings += page.warnings.size();
  return "ok, " + std::to_string(result.value().pages.size()) + " pages, " + std::to_string(warnings) +
         " page warnings";
}

// Set by the child just before the timed call, so input building is not timed.
std::chrono::steady_clock::time_point g_call_start;
// The child sets this from --timeout. No SIGALRM handler is installed, so the alarm's default
// action ends the child, and the parent reports that as "timed out".
unsigned g_timeout_seconds = 600;  // for the call alone, from its start
// CPU time already spent building the input; run_case subtracts it so only the call is counted.
double g_cpu_before_call = 0;
// ru_maxrss is the peak so far (KiB on Linux), so this is the peak reached while building the
// input, printed as "MiB in".
long g_rss_before_call_kib = 0;

// User and system time of every thread of this process, in seconds.
double cpu_seconds(const rusage& usage) {
  // Seconds and microseconds are summed separately. For example, 1 s 700000 µs user plus 0 s
  // 600000 µs system gives 1 + 1.3 = 2.3 s.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Must be the last step before the timed call, because the clock, the CPU baseline and the alarm
// all start here. alarm replaces any earlier alarm, and alarm(0) sets none.
void start_call() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  g_rss_before_call_kib = usage.ru_maxrss;
  g_cpu_before_call = cpu_seconds(usage);
  g_call_start = std::chrono::steady_clock::now();
  alarm(g_timeout_seconds);
}

Outcome load_file(const fs::path& folder, const std::string& name, const std::string& data) {
  // The file is written before start_call, so disk writing is not timed.
  const std::string path = write_file(folder / name, data);
  start_call();
  return {data.size(), api_result(scrivex_core::load_path_json(path, std::nullopt))};
}

Outcome extract(const std::string& pdf) {
  // The copy into a byte vector also happens before timing starts.
  const std::vector<std::uint8_t> bytes(pdf.begin(), pdf.end());
  start_call();
  // The call passes empty options and "pdf-native" as the engine name.
  return {pdf.size(), pdf_result(scrivex_core::pdf::extract_pdf(bytes, {}, "pdf-native"))};
}

// Writes an executable shell script.
std::string write_script(const fs::path& path, const std::string& body) {
  // Prepends the shell line; chmod 0755 lets the library execute the script.
  write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path.string();
}

// Loads a PDF of `pages` image-only pages with the OCR fallback on and the
// given stand-in renderer and OCR program.
Outcome load_with_ocr(const fs::path& folder, std::size_t pages, const std::string& renderer,
                      const std::string& ocr) {
  ::setenv("SCRIVEX_OCR_FALLBACK", "1", 1);
  ::setenv("SCRIVEX_OCR_TIMEOUT", "3", 1);
  ::setenv("SCRIVEX_OCR_TEMP_DIR", (folder / "pictures").c_str(), 1);
  ::setenv("SCRIVEX_PDF_RENDERER", write_script(folder / "render", renderer).c_str(), 1);
  ::setenv("SCRIVEX_OCR_ENGINE", write_script(folder / "ocr", ocr).c_str(), 1);
  // The variables are set in the child only. The pictures directory lies inside the case folder,
  // which the parent removes after the case.
  return load_file(folder, "scan.pdf", adv::pdf_image_pages(pages));
}

// A renderer that writes the picture its last argument names.
constexpr const char* kWritingRenderer = "for a; do last=$a; done\necho png > \"$last.png\"\n";

// Loads a file whose path is made by `make` (a link, a FIFO) and not written.
Outcome load_special(const fs::path& folder, const std::string& name,
                     const std::function<void(const fs::path&)>& make) {
  // `make` runs before start_call, so creating the link or FIFO is not timed.
  const fs::path path = folder / name;
  make(path);
  start_call();
  // Input size is reported as 0 because no bytes are written for a special file.
  return {0, api_result(scrivex_core::load_path_json(path.string(), std::nullopt))};
}

// Loads a gzip file of `bytes` bytes of `pattern` repeated.
Outcome load_gzip_of(const fs::path& folder, const std::string& name, std::string_view pattern,
                     std::uint64_t bytes) {
  // The reported input size is the compressed length, while `bytes` sets the inflated length.
  return load_file(folder, name, adv::as_string(adv::deflated_repeat(pattern, bytes, adv::Framing::Gzip)));
}

Outcome render(const std::string& ir_json, bool latex) {
  start_call();
  auto result = latex ? scrivex_core::document_json_to_latex(ir_json)
                      : scrivex_core::document_json_to_markdown(ir_json);
  // Reports the size of the rendered text on success.
  return {ir_json.size(),
          result ? "ok, " + std::to_string(result.value().size()) + " characters" : result.error().display()};
}

// The hunt's reproducers, by the number of the finding.
std::vector<Case> reproducers() {
  using adv::as_string;
  using adv::kGiB;
  // 1,048,576 bytes.
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  return {
      {"#1 xlsx shared string",
       [](const fs::path& f) {
         return load_file(f, "shared.xlsx", as_string(adv::xlsx_shared_string_cells(600000, 20000)));
       }},
      {"#2 cmap long codes",
       [](const fs::path&) {
         return extract(adv::pdf_fonts_sharing_cmap(adv::cmap_long_codes(256 * 1024, 100), 1));
       }},
      {"#2 cmap full map",
       [](const fs::path&) {
         return extract(adv::pdf_fonts_sharing_cmap(adv::cmap_full_map(std::size_t{1} << 20), 1));
       }},
      {"#3 15k fonts 1 cmap",
       [](const fs::path&) { return extract(adv::pdf_fonts_sharing_cmap(adv::cmap_full_map(512), 15000)); }},
      {"#4 coco category gz",
       [](const fs::path& f) {
         return load_file(f, "coco.json.gz", adv::gzipped(adv::coco_shared_category(kMiB, 12000)));
       }},
      {"#5 zip 2 GiB unread bin",
       [](const fs::path& f) {
         // The compressed gigabyte is built once and used for both .bin entries. Only notes.txt
         // carries words.
         const adv::Bytes gig = adv::deflated_zeros(kGiB, adv::Framing::Raw);
         return load_file(
             f, "bins.zip",
             as_string(scrivex_core::testing_zip::make_zip(
                 {{"a.bin", "", 8, gig}, {"b.bin", "", 8, gig}, {"notes.txt", "kept words", 8}})));
       }},
      {"#5 zip 10 entries 1 stream",
       [](const fs::path& f) {
         return load_file(f, "shared.zip", as_string(adv::zip_entries_sharing_one_stream(10, 200 * kMiB)));
       }},
      {"#6 pdf objstm header",
       [](const fs::path&) { return extract(adv::pdf_object_stream_header(kGiB - 64 * kMiB)); }},
      {"#7 ragged table md",
       [](const fs::path&) { return render(adv::ir_ragged_table(20000, 60000), false); }},
      {"#7 ragged table latex",
       [](const fs::path&) { return render(adv::ir_ragged_table(20000, 60000), true); }},
      {"#8 txt.gz paragraphs",
       [](const fs::path& f) { return load_gzip_of(f, "letters.txt.gz", "a\n\n", 33 * kMiB); }},
      {"#8 txt.gz at the cap",
       [](const fs::path& f) { return load_gzip_of(f, "cap.txt.gz", "a\n\n", kGiB - 2); }},
      {"#8 csv.gz rows", [](const fs::path& f) { return load_gzip_of(f, "rows.csv.gz", "a\n", 64 * kMiB); }},
      {"#8 tar.gz members",
       [](const fs::path& f) {
         // 512-byte headers of one-letter .txt members, then the letter's block.
         adv::Bytes member(1024, 0);
         // A TAR header built by hand with the offsets tar_reader reads. The name goes at 0, the
         // size field at 124 ("00000000001", octal 1, so one data byte), type '0' (a regular file)
         // at 156, and the byte 'a' at 512 as the data block. No checksum is set. Repeating this
         // 1024-byte member to 512 MiB gives 524,288 members.
         std::memcpy(member.data(), "m.txt", 5);
         std::memcpy(member.data() + 124, "00000000001", 11);
         member[156] = '0';
         member[512] = 'a';
         return load_file(f, "members.tar.gz",
                          as_string(adv::deflated_repeat(
                              std::string_view(reinterpret_cast<const char*>(member.data()), member.size()),
                              512 * kMiB, adv::Framing::Gzip)));
       }},
      {"#9 ocr hanging renderer",
       [](const fs::path& f) { return load_with_ocr(f, 1, "sleep 1000\n", "echo x\n"); }},
      {"#9 ocr endless output",
       [](const fs::path& f) { return load_with_ocr(f, 1, kWritingRenderer, "exec yes 'endless words'\n"); }},
      {"#9 ocr grandchild",
       [](const fs::path& f) {
         // The renderer starts a background sleep and exits, leaving a grandchild that outlives
         // it.
         return load_with_ocr(f, 1, std::string(kWritingRenderer) + "sleep 1000 &\n", "echo words\n");
       }},
      {"#9 ocr 1000 pages",
       [](const fs::path& f) { return load_with_ocr(f, 1000, kWritingRenderer, "echo words\n"); }},
      {"#10 hocr unclosed",
       [](const fs::path& f) { return load_file(f, "lines.html", adv::hocr_unclosed_lines(100000, 1000)); }},
      {"#10 layout html row gz",
       [](const fs::path& f) {
         return load_file(f, "layout.json.gz", adv::gzipped(adv::layout_table_row(200000)));
       }},
      {"#10 pdf form Do",
       [](const fs::path&) { return extract(adv::pdf_form_drawn_often(10000, 2000000)); }},
      {"#11 pdf shared text stream",
       [](const fs::path&) {
         return extract(adv::pdf_pages_naming_text(
             2000,
             adv::deflated_repeat("BT /F1 12 Tf 72 700 Td (words) Tj ET\n", 4 * kMiB, adv::Framing::Zlib),
             true));
       }},
      {"#11 pdf own text streams",
       [](const fs::path&) { return extract(adv::pdf_pages_of_own_text_streams(1000, 2 * kMiB)); }},
      {"#12 /dev/zero",
       [](const fs::path& f) {
         // A ".txt" name that links to /dev/zero, an endless source of zero bytes.
         return load_special(f, "zero.txt", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); });
       }},
      {"#12 fifo without writer",
       [](const fs::path& f) {
         // With no writer, a default blocking open of a FIFO for reading waits until a writer
         // opens it.
         return load_special(f, "pipe.txt", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); });
       }},
      {"#13 pdf runs past cap",
       [](const fs::path&) {
         std::string content = "BT /F1 1 Tf 0 0 Td ";
         // 1,100,000 runs of 7 bytes each, about 7.7 MB of content stream.
         for (std::size_t i = 0; i < 1100000; ++i) content += "(a) Tj ";
         return extract(adv::pdf_page(content + "ET"));
       }},
      {"#14 worker bad_alloc",
       [](const fs::path&) {
         // Two pages, each inflating its own 1 GiB stream on a worker, in
         // 1.5 GiB of address space.
         const std::string pdf = adv::pdf_pages_naming_text(2, adv::deflated_zeros(kGiB, adv::Framing::Zlib));
         // 3 << 29 = 1,610,612,736 bytes (1.5 GiB). The limit is set after the PDF is built, so
         // building is not constrained. It applies only to this child.
         const rlimit space{std::uint64_t{3} << 29, std::uint64_t{3} << 29};
         ::setrlimit(RLIMIT_AS, &space);
         // An uncaught bad_alloc would end the child by signal and show as "killed by a signal";
         // catching it lets the row say that it reached the caller.
         try {
           return extract(pdf);
         } catch (const std::bad_alloc&) {
           return Outcome{pdf.size(), "std::bad_alloc reached the caller"};
         }
       }},
  };
}

std::vector<Case> cases() {
  using adv::as_string;
  using adv::kGiB;
  return {
      {"gzip-text-bomb",
       [](const fs::path& f) {
         // One byte past 1 GiB of zeros.
         return load_file(f, "bomb.txt.gz", as_string(adv::deflated_zeros(kGiB + 1, adv::Framing::Gzip)));
       }},
      {"tgz-bomb",
       [](const fs::path& f) {
         return load_file(f, "bomb.tgz", as_string(adv::deflated_zeros(kGiB + 1, adv::Framing::Gzip)));
       }},
      {"zip-entry-bomb",
       [](const fs::path& f) { return load_file(f, "bomb.zip", as_string(adv::zip_bomb(kGiB + 1))); }},
      {"zip-total-bomb",
       [](const fs::path& f) {
         // Three entries of 3/4 GiB each, 2.25 GiB inflated in total.
         return load_file(f, "bombs.zip", as_string(adv::zip_of_many_bombs(3, 3 * kGiB / 4)));
       }},
      {"pdf-stream-bomb", [](const fs::path&) { return extract(adv::pdf_stream_bomb(kGiB + 1)); }},
      {"json-depth-100k",
       [](const fs::path&) {
         // Built before start_call, so only the conversion is timed.
         const std::string deep = adv::nested_json(100000);
         start_call();
         return Outcome{deep.size(), api_result(scrivex_core::document_json_to_json(deep))};
       }},
      {"pdf-array-depth-100k",
       [](const fs::path&) {
         // The run before the 100,000-deep array holds the text "kept".
         return extract(adv::pdf_page("BT /F1 12 Tf 72 700 Td (kept) Tj ET " + std::string(100000, '[') +
                                      std::string(100000, ']') + " TJ"));
       }},
      {"zip-claims-65535",
       [](const fs::path& f) {
         return load_file(f, "claims.zip", as_string(adv::zip_claiming_entries(65535)));
       }},
      {"tar-size-2^63",
       [](const fs::path& f) {
         // 2^63 = 9,223,372,036,854,775,808, written in the base-256 size form.
         return load_file(
             f, "huge.tar",
             as_string(adv::tar_with_size_field("huge.txt", adv::base256_size(std::uint64_t{1} << 63))));
       }},
      {"pdf-contents-x16", [](const fs::path&) { return extract(adv::pdf_repeated_contents(kGiB / 4, 16)); }},
      {"pdf-1000-pages-share",
       [](const fs::path&) {
         return extract(adv::pdf_pages_naming(
             1000, [](std::size_t, std::uint32_t) { return std::string("4 0 R"); }, kGiB / 16));
       }},
      {"pdf-long-parent",
       [](const fs::path&) {
         return extract(adv::pdf_pages_naming(
             2000, [](std::size_t, std::uint32_t own) { return std::to_string(own) + " 0 R"; }, 0,
             std::size_t{8} << 20));
       }},
      {"pdf-100k-objects", [](const fs::path&) { return extract(adv::pdf_of_pages(49998)); }},
      {"pdf-50k-runs", [](const fs::path&) { return extract(adv::pdf_page_of_runs(250, 200)); }},
      {"pdf-20k-lines", [](const fs::path&) { return extract(adv::pdf_page_of_runs(20000, 1)); }},
  };
}

// Runs one case in a child; prints its row of the table.
void run_case(const Case& c, unsigned timeout_seconds, std::uint64_t memory_limit_mib) {
  // One folder per parent process. It is reused by each case and removed after each one.
  const fs::path folder =
      fs::temp_directory_path() / ("scrivex-adversarial-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  // Carries one tab-separated line from the child to the parent.
  int channel[2];
  // If the pipe cannot be made, the case prints no row.
  if (pipe(channel) != 0) return;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    g_timeout_seconds = timeout_seconds;
    // Shifting by 20 turns MiB into bytes, so 4096 gives 4 GiB. Allocations past the limit fail
    // instead of using the machine's memory.
    const rlimit space{memory_limit_mib << 20, memory_limit_mib << 20};
    setrlimit(RLIMIT_AS, &space);
    // The case calls start_call itself, so `seconds` runs from the timed call's start, not from
    // the fork.
    const Outcome outcome = c.run(folder);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - g_call_start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    char line[512];
    // The fields are input bytes, wall seconds, call CPU seconds and the peak KiB before the call.
    // %.200s caps the result text so the line fits in 512 bytes.
    const int n =
        std::snprintf(line, sizeof line, "%zu\t%.3f\t%.3f\t%ld\t%.200s", outcome.input_bytes, seconds,
                      cpu_seconds(usage) - g_cpu_before_call, g_rss_before_call_kib, outcome.result.c_str());
    // _exit skips destructors and does not flush the stdio buffers copied from the parent. If the
    // write fails, the exit status is 2 and the parent receives an empty report.
    if (n > 0 && write(channel[1], line, static_cast<std::size_t>(n)) < 0) _exit(2);
    _exit(0);
  }
  // The parent must close its own write end, or the read loop below would never see end of file.
  close(channel[1]);
  std::string report;
  char buffer[512];
  // Reads until end of file. A child that died early leaves a partial or empty report.
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  close(channel[0]);
  int status = 0;
  rusage usage{};
  // wait4 returns the child's own usage, so ru_maxrss is that case's peak alone.
  wait4(child, &status, 0, &usage);
  fs::remove_all(folder);
  std::size_t input_bytes = 0;
  double seconds = 0;
  double cpu = 0;
  long before_kib = 0;
  char result[256] = "";
  // SIGALRM comes from the alarm. Any other signal, such as the abort from an uncaught exception
  // or a kill, is reported as "killed by a signal".
  if (WIFSIGNALED(status)) {
    std::snprintf(result, sizeof result, "%s",
                  WTERMSIG(status) == SIGALRM ? "timed out" : "killed by a signal");
  } else {
    // %255[^\n] fits the 256-byte buffer. An empty report leaves zeros and an empty result.
    std::sscanf(report.c_str(), "%zu\t%lf\t%lf\t%ld\t%255[^\n]", &input_bytes, &seconds, &cpu, &before_kib,
                result);
  }
  // The KiB values divided by 1024 give MiB.
  std::printf("| %-36s | %12zu | %8.2f | %8.2f | %8.0f | %8.0f | %s |\n", c.name, input_bytes, seconds, cpu,
              static_cast<double>(before_kib) / 1024, static_cast<double>(usage.ru_maxrss) / 1024, result);
  // Flushing before the next fork keeps the child from inheriting unprinted rows.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  unsigned timeout_seconds = 600;
  std::uint64_t memory_limit_mib = 4096;
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--timeout" && i + 1 < argc) {
      // No validation is done, so a non-number gives 0 and alarm(0) then sets no time limit.
      timeout_seconds = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--memory-limit" && i + 1 < argc) {
      memory_limit_mib = std::strtoull(argv[++i], nullptr, 10);
    } else {
      // Any other argument is a case name. A flag without a value also lands here and matches no
      // case.
      wanted.push_back(arg);
    }
  }
  std::printf("| %-36s | %12s | %8s | %8s | %8s | %8s | %s |\n", "case", "input bytes", "wall s", "CPU s",
              "MiB in", "peak MiB", "result");
  // Markdown alignment row: numeric columns are right-aligned.
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  std::vector<Case> all = cases();
  // The general cases run first, then the numbered reproducers.
  for (Case& c : reproducers()) all.push_back(std::move(c));
  for (const Case& c : all) {
    // A name listed twice still runs once, because each case is checked once.
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), c.name) != wanted.end())
      run_case(c, timeout_seconds, memory_limit_mib);
  }
  return 0;
}
