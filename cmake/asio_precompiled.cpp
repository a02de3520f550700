// Compiles the precompiled header of Asio's coroutine floor that the asynchronous modules share; holds no code of its own.
