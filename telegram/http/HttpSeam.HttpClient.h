// The HTTP seam: interfaces of client, response and multipart form.
#pragma once
