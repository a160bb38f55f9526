// event_stream.h — the bytes a page's event stream carries: the session's messages framed as
// server-sent events and, for a browser that takes it, compressed as one gzip stream for the
// whole connection.
//
//   serve::GzipStream gzip;                       // one per connection
//   std::string wire = gzip.write(serve::event_frames(messages));  // write `wire` to the socket
//
// Every update's message repeats the same gauge and element numbers, the same opening of the
// same states; one deflate stream for the connection finds them in what it already sent, so a
// message of every needle moving shrinks to a fraction of its text. After each write the
// compressor is flushed to a byte boundary (a sync flush), so everything given so far can be
// decoded from the bytes returned: the page sees each update when it is sent, never when a
// compression buffer happens to fill. The gzip member is never closed (the stream runs until the
// page goes away), so no trailer is written.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace serve {

// "data: <message>\n\n" for each message; with none, a comment line, which keeps the
// connection seen alive by the page and by anything in between.
std::string event_frames(const std::vector<std::string>& messages);

// Whether an Accept-Encoding header takes gzip (named, or "*", and not with q=0).
bool accepts_gzip(std::string_view accept_encoding);

class GzipStream {
 public:
  // zlib's compression level: 1 is the quickest, 9 the smallest. The messages are short and
  // alike, so the quickest finds most there is to find: with every needle moving level 6 makes
  // the stream a fifth smaller than level 1, for three to four times the work per page.
  static constexpr int DEFAULT_LEVEL = 1;

  explicit GzipStream(int level = DEFAULT_LEVEL);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  // The compressed bytes of `text`, the gzip header before the first; from all the bytes
  // returned so far, every text given so far decodes. Empty only when zlib failed (out of
  // memory), after which the stream is no use and the connection should be closed.
  std::string write(std::string_view text);
  bool failed() const { return failed_; }

 private:
  std::unique_ptr<z_stream_s> z_;
  bool failed_ = false;
};

}  // namespace serve
