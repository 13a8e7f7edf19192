-- One message round trip with the test game server, through the bound
-- network classes and the codec: connect, send a message written by format,
-- read the echo back in OnNetRecv, hear the server's greeting, then send the
-- message type the server drops connections on and hear the disconnect.
-- PORT is set by the test in front of this text.
local net = NetManager.GetInstance()
net:OnInit()
net:Start()

local connected, echo, greeting, dropped, written

function OnNetAsyncConnected(ok, handle, netid)
  connected = { ok = ok, handle = handle, netid = netid }
  Protocal.WriteBegin(501)
  written = Protocal.WriteFMT("iHs8dC", -42, 65000, "hello", 2.25, 300)
  Protocal.Send(netid)
end

function OnNetRecv(msgtype, netid)
  if msgtype == 501 then
    local a, b, c, d, e = Protocal.ReadFMT("iHs8dC")
    echo = { a = a, b = b, c = c, d = d, e = e, netid = netid }
  elseif msgtype == 42 then
    greeting = { n = Protocal.ReadInt(), netid = netid }
  end
end

function OnNetDisconnect(netid)
  dropped = netid
end

-- Pumps the network as a frame loop would; the limit only guards against a hang.
local function pump_until(done)
  local limit = os.clock() + 20
  while not done() do
    if os.clock() > limit then return false end
    net:Update()
  end
  return true
end

local id = net:ConnectAsyn("127.0.0.1", PORT, 5000)
assert(id >= 0, "the connect did not start: " .. tostring(id))
assert(pump_until(function() return echo and greeting end), "no echo or no greeting")

assert(connected.ok == true, "connect event: " .. tostring(connected.ok))
assert(connected.netid == id and connected.handle == id, "connect event for another id")
assert(written == 6, "WriteFMT wrote " .. tostring(written))
assert(echo.netid == id, "echo on another id")
assert(echo.a == -42, "i: " .. tostring(echo.a))
assert(echo.b == 65000, "H: " .. tostring(echo.b))
assert(echo.c == "hello", "s8: " .. tostring(echo.c))
assert(echo.d == 2.25, "d: " .. tostring(echo.d))
assert(echo.e == 44, "C: " .. tostring(echo.e))
assert(greeting.n == 7 and greeting.netid == id, "greeting: " .. tostring(greeting.n))

Protocal.WriteBegin(99)
Protocal.Send(id)
assert(pump_until(function() return dropped end), "no disconnect")
assert(dropped == id, "disconnect of " .. tostring(dropped))
net:OnDestroy()
