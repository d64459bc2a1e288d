#pragma once

// Which board the editor's Run goes to.
enum class BoardChoice { none, simulator, realBoard };
