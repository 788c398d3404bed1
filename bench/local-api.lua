-- wrk script of bench/local-api.sh: the request comes from BENCH_METHOD and BENCH_BODY; answers are
-- counted by status, and done() prints one line the shell script turns into its table:
-- RESULT <200 answers/s> <p50 ms> <p99 ms> <socket errors> <time-outs> <status>x<count>,...
-- Only 200 answers count towards the rate; the latencies are those of every answer wrk read.
wrk.method = os.getenv("BENCH_METHOD") or "GET"
local body = os.getenv("BENCH_BODY") or ""
if body ~= "" then
  wrk.body = body
  wrk.headers["Content-Type"] = "application/json"
end

local threads = {}

function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  statuses = {}
end

function response(status, headers, body)
  statuses[status] = (statuses[status] or 0) + 1
end

function done(summary, latency, requests)
  local total = {}
  for _, thread in ipairs(threads) do
    for status, count in pairs(thread:get("statuses")) do
      total[status] = (total[status] or 0) + count
    end
  end
  local parts = {}
  for status, count in pairs(total) do
    table.insert(parts, status .. "x" .. count)
  end
  table.sort(parts)
  local e = summary.errors
  io.write(string.format("RESULT %.0f %.2f %.2f %d %d %s\n", (total[200] or 0) / (summary.duration / 1e6),
    latency:percentile(50) / 1000, latency:percentile(99) / 1000, e.connect + e.read + e.write, e.timeout,
    #parts > 0 and table.concat(parts, ",") or "-"))
end
